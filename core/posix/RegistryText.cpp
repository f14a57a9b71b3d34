// The Linux registry store's text form: sections of backslash paths below
// HKEY_LOCAL_MACHINE, quoted REG_SZ texts and hex(T) bytes for the rest.
#include "RegistryText.h"

#include <cstdio>
#include <vector>

namespace zvds {
namespace registry {

const char kTextHeader[] = "ZVDS Registry 1";

namespace {

const char kRootName[] = "HKEY_LOCAL_MACHINE";

// Backslash and quote get a backslash before them and control bytes become a lower-case \xHH;
// every other byte, those from 0x80 up included, is written as it is, and ReadQuoted undoes each
// form.
void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += ch;
        } else if (IsControl(c)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    out += '"';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads the quoted text that starts at line[pos]; pos ends after its quote.
bool ReadQuoted(const std::string& line, size_t& pos, std::string& text) {
    if (pos >= line.size() || line[pos] != '"') {
        return false;
    }
    text.clear();
    // Only \\, \" and \xHH are escapes: any other character after a backslash, a backslash ending
    // the line, or no closing quote fails the text.
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++pos >= line.size()) {
            return false;
        }
        const char e = line[pos];
        if (e == '\\' || e == '"') {
            text += e;
        } else if (e == 'x' && pos + 2 < line.size() && HexDigit(line[pos + 1]) >= 0 &&
                   HexDigit(line[pos + 2]) >= 0) {
            // Either case of hex digit is read: \x09 and \x0A give bytes 9 and 10.
            text += static_cast<char>(HexDigit(line[pos + 1]) * 16 + HexDigit(line[pos + 2]));
            pos += 2;
        } else {
            return false;
        }
    }
    return false;
}

void AppendValue(std::string& out, const Value& value) {
    // An empty name stands for the default value; a quoted empty name would read back the same
    // way.
    if (value.name.empty()) {
        out += '@';  // the key's default value
    } else {
        AppendQuoted(out, value.name);
    }
    out += '=';
    // Only a REG_SZ ending in a NUL is written as a quoted text, without that NUL, which
    // ParseValueLine adds back; any other REG_SZ, empty ones too, takes the hex form so its bytes
    // return unchanged.
    if (value.type == REG_SZ && !value.data.empty() && value.data.back() == '\0') {
        AppendQuoted(out, value.data.substr(0, value.data.size() - 1));
    } else {
        char prefix[24];
        // Type in hex without leading zeros, bytes as two lower-case digits joined by commas: type
        // 0xb with bytes 01 and ff gives hex(b):01,ff, and no bytes leave nothing after the colon.
        std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
        out += prefix;
        for (size_t i = 0; i < value.data.size(); ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : ",%02x",
                          static_cast<unsigned char>(value.data[i]));
            out += byte;
        }
    }
    out += '\n';
}

// path is the full path of the key being written; each child extends it and the resize restores
// it. The root gets a section only when it has values, but its children are always walked.
void AppendKey(std::string& out, const Key& key, std::string& path, bool isRoot) {
    if (!isRoot || !key.values.empty()) {
        out += "\n[";
        out += path;
        out += "]\n";
        for (const Value& value : key.values) {
            AppendValue(out, value);
        }
    }
    for (const auto& child : key.children) {
        const size_t length = path.size();
        path += '\\';
        path += child->name;
        AppendKey(out, *child, path, false);
        path.resize(length);
    }
}

// "hex(T):xx,xx,..." or "hex:xx,..." (REG_BINARY).
bool ParseHex(const std::string& line, size_t pos, DWORD& type, std::string& data) {
    // hex: is read as REG_BINARY, although AppendValue always writes the hex(T): form.
    if (line.compare(pos, 4, "hex:") == 0) {
        type = REG_BINARY;
        pos += 4;
    } else if (line.compare(pos, 4, "hex(") == 0) {
        pos += 4;
        unsigned long number = 0;
        size_t digits = 0;
        for (; pos < line.size() && HexDigit(line[pos]) >= 0; ++pos, ++digits) {
            number = number * 16 + static_cast<unsigned long>(HexDigit(line[pos]));
            // digits counts the digits before this one, so a ninth digit fails and the type fits
            // in 32 bits.
            if (digits >= 8) {
                return false;
            }
        }
        if (digits == 0 || line.compare(pos, 2, "):") != 0) {
            return false;
        }
        type = static_cast<DWORD>(number);
        pos += 2;
    } else {
        return false;
    }
    data.clear();
    // Each byte after the first needs a comma before it; a lone digit, a trailing comma or
    // anything after the last byte fails.
    while (pos < line.size()) {
        if (!data.empty()) {
            if (line[pos] != ',') {
                return false;
            }
            ++pos;
        }
        if (pos + 1 >= line.size() || HexDigit(line[pos]) < 0 || HexDigit(line[pos + 1]) < 0) {
            return false;
        }
        data += static_cast<char>(HexDigit(line[pos]) * 16 + HexDigit(line[pos + 1]));
        pos += 2;
    }
    return true;
}

// Called only for a line starting with @ or a quote; the data must run to the line's end.
bool ParseValueLine(const std::string& line, Key& key) {
    size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
        pos = 1;
    } else if (!ReadQuoted(line, pos, name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=') {
        return false;
    }
    ++pos;
    DWORD type = REG_NONE;
    std::string data;
    if (pos < line.size() && line[pos] == '"') {
        if (!ReadQuoted(line, pos, data) || pos != line.size()) {
            return false;
        }
        type = REG_SZ;
        data += '\0';
    } else if (!ParseHex(line, pos, type, data)) {
        return false;
    }
    SetValue(key, name, type, std::move(data));
    return true;
}

// Text before the first backslash must name the root in any case; AddChild then finds or makes
// each key along the path, so a section named twice lands on one key. A lone backslash after the
// root name fails.
bool ParseKeyLine(const std::string& line, Key& root, Key*& current) {
    if (line.size() < 2 || line.back() != ']') {
        return false;
    }
    const std::string inner = line.substr(1, line.size() - 2);
    const size_t end = inner.find('\\');
    if (CompareNames(inner.substr(0, end), kRootName) != 0) {
        return false;
    }
    std::vector<std::string> path;
    if (end != std::string::npos &&
        (end + 1 == inner.size() || AppendPath(inner.substr(end + 1), path) != ERROR_SUCCESS)) {
        return false;
    }
    current = &root;
    for (const std::string& name : path) {
        bool created = false;
        current = &AddChild(*current, name, created);
    }
    return true;
}

// The reason for a line that does not parse, or nullptr.
const char* ParseLine(const std::string& line, Key& root, Key*& current) {
    if (line[0] == '[') {
        return ParseKeyLine(line, root, current) ? nullptr : "not a key below HKEY_LOCAL_MACHINE";
    }
    if (line[0] == '"' || line[0] == '@') {
        if (current == nullptr) {
            return "a value before the first key";
        }
        return ParseValueLine(line, *current) ? nullptr : "not a value";
    }
    return "neither a key nor a value";
}

}  // namespace

bool ParseText(const std::string& text, Key& root, TextError* error) {
    // After a failure root keeps what was read before the faulty line.
    root = Key{};
    Key* current = nullptr;
    size_t number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(pos, end - pos);
        // When the last line lacks a newline, pos passes the end and the loop stops; a final
        // newline adds no empty line.
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const char* fault = nullptr;
        if (number == 1) {
            if (line != kTextHeader) {
                fault = "no store header";
            }
        } else if (line.find_first_not_of(" \t") != std::string::npos && line[0] != ';') {
            fault = ParseLine(line, root, current);
        }
        if (fault != nullptr) {
            if (error != nullptr) {
                error->line = number;
                error->what = fault;
            }
            return false;
        }
    }
    return true;
}

std::string SerializeText(const Key& root) {
    std::string out = kTextHeader;
    out += '\n';
    std::string path = kRootName;
    AppendKey(out, root, path, true);
    return out;
}

}  // namespace registry
}  // namespace zvds
