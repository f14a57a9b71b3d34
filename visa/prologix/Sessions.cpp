/*
 * Keeps the numbered VISA objects in three maps that draw from one shared counter, so a manager,
 * an instrument session and a find list never share a number and no number is handed out twice.
 * Instrument sessions and find lists record the manager that opened them, and closing that manager
 * erases them too. ParseResource sorts a resource name into a GPIB instrument that is served, a
 * valid name with nothing behind it, or a malformed name. GpibResourceName builds the form that
 * ParseResource accepts as Gpib.
 */
#include "Sessions.h"

#include <algorithm>
#include <cctype>

namespace zprologix {

ViSession Sessions::OpenManager() {
    // All three open methods take from this one counter, so the first object of any kind is 0x1000
    // and the next object of any kind is 0x1001.
    const ViObject id = m_next++;
    m_managers[id] = true;
    return id;
}

bool Sessions::IsManager(ViObject vi) const {
    return m_managers.count(vi) != 0;
}

ViSession Sessions::OpenInstrument(const InstrumentSession& session) {
    const ViObject id = m_next++;
    m_instruments[id] = session;
    return id;
}

InstrumentSession* Sessions::Instrument(ViObject vi) {
    auto it = m_instruments.find(vi);
    // The pointer points into the map and stays valid until Close erases that entry. It is null
    // for a number that is not an instrument session, such as a manager's or a list's.
    return it == m_instruments.end() ? nullptr : &it->second;
}

ViObject Sessions::OpenFindList(FindList list) {
    const ViObject id = m_next++;
    m_lists[id] = std::move(list);
    return id;
}

FindList* Sessions::List(ViObject vi) {
    auto it = m_lists.find(vi);
    return it == m_lists.end() ? nullptr : &it->second;
}

bool Sessions::Close(ViObject vi) {
    if (m_managers.erase(vi) != 0) {
        for (auto it = m_instruments.begin(); it != m_instruments.end();) {
            // erase returns the iterator after the erased entry, so the loop advances without
            // touching an erased element.
            it = it->second.manager == vi ? m_instruments.erase(it) : std::next(it);
        }
        for (auto it = m_lists.begin(); it != m_lists.end();) {
            it = it->second.manager == vi ? m_lists.erase(it) : std::next(it);
        }
        return true;
    }
    // Numbers are distinct, so a non-manager number is in at most one map, and the || stops at the
    // first erase that finds it.
    return m_instruments.erase(vi) != 0 || m_lists.erase(vi) != 0;
}

namespace {

bool AllDigits(const std::string& text) {
    // Only 1 to 4 decimal digits pass, which keeps the later std::stoi calls well inside int
    // range; "" and "12345" both fail.
    if (text.empty() || text.size() > 4) {
        return false;
    }
    for (char c : text) {
        if (!isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Example: "gpib0::5::instr" is uppercased to "GPIB0::5::INSTR" and split into "GPIB0", "5" and
// "INSTR", giving interface "GPIB", board "0" and number 5, so `address` is 5 and the result is
// Gpib. `address` is written only when the result is Gpib.
ResourceKind ParseResource(const std::string& name, int& address) {
    std::vector<std::string> parts;
    std::string upper;
    for (char c : name) {
        upper += static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    for (size_t from = 0;;) {
        const size_t at = upper.find("::", from);
        // A length of npos takes the rest of the string, so a trailing "::" leaves an empty last
        // part.
        parts.push_back(upper.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos) {
            break;
        }
        from = at + 2;
    }
    size_t letters = 0;
    while (letters < parts[0].size() &&
           (isalpha(static_cast<unsigned char>(parts[0][letters])) || parts[0][letters] == '-')) {
        ++letters;
    }
    const std::string interface = parts[0].substr(0, letters);
    const std::string board = parts[0].substr(letters);
    const bool known = interface == "GPIB" || interface == "ASRL" || interface == "TCPIP" ||
                       interface == "USB" || interface == "VXI" || interface == "PXI" ||
                       interface == "GPIB-VXI";
    if (!known || (!board.empty() && !AllDigits(board))) {
        return ResourceKind::Invalid;
    }
    if (interface != "GPIB") {
        return ResourceKind::Absent;
    }
    // Example: "GPIB0::INTFC" has two parts, the second all letters, so it is Absent before any
    // digit check.
    if (parts.size() == 2 && !parts[1].empty() &&
        std::all_of(parts[1].begin(), parts[1].end(),
                    [](char c) { return isalpha(static_cast<unsigned char>(c)) != 0; })) {
        return ResourceKind::Absent;  // the board itself (INTFC), not served
    }
    if (parts.size() < 2 || parts.size() > 4 || !AllDigits(parts[1])) {
        return ResourceKind::Invalid;
    }
    const int number = std::stoi(parts[1]);
    if (number > 30) {
        return ResourceKind::Invalid;
    }
    // One adapter is board 0; a secondary address or another class it does not serve.
    if ((!board.empty() && std::stoi(board) != 0) || parts.size() == 4 ||
        (parts.size() == 3 && parts[2] != "INSTR")) {
        return ResourceKind::Absent;
    }
    address = number;
    return ResourceKind::Gpib;
}

std::string GpibResourceName(int address) {
    return "GPIB0::" + std::to_string(address) + "::INSTR";
}

}  // namespace zprologix
