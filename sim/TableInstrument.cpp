/*
 * Matches each incoming command against the instrument's table: first the identity query, then
 * each property's getter and setter in table order, then the record query with its channel suffix.
 * PropertyValue and SetProperty reach properties by name through Find, so values set from the
 * panel and values set by setter commands land in the same field, which the getters then report.
 */
#include "TableInstrument.h"

namespace zsim {

namespace {

// A namespace-scope object, so PropertyValue can return a reference to it for a name the table
// lacks.
const std::string kNone;

// The getter's answer: the reply with "%" replaced by the value.
std::string Fill(const std::string& reply, const std::string& value) {
    // Only the first '%' is replaced: reply "PAU %\n" with value "3" gives "PAU 3\n"; a reply
    // without '%' is sent unchanged.
    const size_t at = reply.find('%');
    return at == std::string::npos ? reply : reply.substr(0, at) + value + reply.substr(at + 1);
}

// A form check, when given, takes precedence over the list of values; with neither, every value is
// taken.
bool Takes(const TableInstrument::Property& p, const std::string& value) {
    if (p.accepts != nullptr) {
        return p.accepts(value);
    }
    if (p.values.empty()) {
        return true;
    }
    for (const std::string& allowed : p.values) {
        if (allowed == value) {
            return true;
        }
    }
    return false;
}

}  // namespace

TableInstrument::TableInstrument(Table table) : m_table(std::move(table)) {}

const TableInstrument::Property* TableInstrument::Find(const std::string& name) const {
    for (const Property& p : m_table.properties) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

const std::string& TableInstrument::PropertyValue(const std::string& name) const {
    const Property* p = Find(name);
    return p == nullptr ? kNone : p->value;
}

bool TableInstrument::SetProperty(const std::string& name, std::string value) {
    // Find returns a pointer into m_table, which this non-const method may change, so the one
    // lookup serves both accessors.
    Property* p = const_cast<Property*>(Find(name));
    if (p == nullptr) {
        return false;
    }
    p->value = std::move(value);
    return true;
}

void TableInstrument::Handle(const std::string& message) {
    const std::string text = CommandText(message);
    // A custom IdentityReply, when set, is sent as is; otherwise Identity() gets the table's line
    // end appended.
    if (text == m_table.identityQuery) {
        Send(IdentityReply().empty() ? Identity() + m_table.lineEnd : IdentityReply());
        return;
    }
    // Properties are tried in table order and the first match wins; a setter whose value is
    // rejected does not end the search, so a later property with an overlapping setter prefix can
    // still take the value.
    for (Property& p : m_table.properties) {
        if (!p.getter.empty() && text == p.getter) {
            Send(Fill(p.reply, p.value));
            return;
        }
        // Setters match by prefix: "PAU 5" matches setter "PAU " and yields the value "5".
        if (!p.setter.empty() && text.compare(0, p.setter.size(), p.setter) == 0) {
            const std::string value = text.substr(p.setter.size());
            if (Takes(p, value)) {
                p.value = value;
                return;
            }
        }
    }
    // Reached only when no getter answered and no setter took the value; "WAV OUT 2" with query
    // "WAV OUT " asks RecordReply for channel "2".
    const std::string& query = m_table.recordQuery;
    std::string block;
    if (!query.empty() && text.compare(0, query.size(), query) == 0 &&
        RecordReply(text.substr(query.size()), block)) {
        SendBlock(std::move(block));
    }
}

}  // namespace zsim
