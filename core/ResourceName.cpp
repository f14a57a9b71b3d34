/*
 * Puts VISA resource names into an upper-case canonical form, reads the interface type and board
 * number off that form, and maps between host addresses (DEVn, COMn) and GPIB or ASRL INSTR names.
 * InterfaceOf compares prefixes with case and expects the board number that CanonicalResource
 * adds.
 */
#include "ResourceName.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TranslateAddress.h"

namespace zvds {

namespace {

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Strictly longer, so a name that is only the suffix is not cut to nothing.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::string CanonicalResource(const std::string& name) {
    std::string text = Upper(name);
    const std::string suffix = "::INSTR";
    if (EndsWith(text, suffix)) {
        text.erase(text.size() - suffix.size());
    }
    for (const char* prefix : {"GPIB", "ASRL", "TCPIP", "USB", "VXI", "PXI"}) {
        const size_t n = strlen(prefix);
        // Only a prefix followed straight by "::" gets a board: "USB::X" becomes "USB0::X", while
        // "GPIB1::5" keeps its 1.
        if (text.compare(0, n, prefix) == 0 && text.compare(n, 2, "::") == 0) {
            text.insert(n, "0");
        }
    }
    return text;
}

bool InterfaceOf(const std::string& canonical, ViUInt16& type, ViUInt16& number) {
    struct Prefix {
        const char* text;
        ViUInt16 type;
    };
    // GPIB-VXI comes before GPIB because the first matching prefix wins, and "GPIB-VXI0" also
    // starts with "GPIB".
    const Prefix prefixes[] = {{"GPIB-VXI", VI_INTF_GPIB_VXI},
                               {"GPIB", VI_INTF_GPIB},
                               {"ASRL", VI_INTF_ASRL},
                               {"TCPIP", VI_INTF_TCPIP},
                               {"USB", VI_INTF_USB},
                               {"VXI", VI_INTF_VXI},
                               {"PXI", VI_INTF_PXI}};
    for (const Prefix& p : prefixes) {
        const size_t n = strlen(p.text);
        if (canonical.compare(0, n, p.text) == 0) {
            type = p.type;
            // atoi reads the digits after the prefix and stops at "::": "GPIB0::5" gives 0, and a
            // name with no digits there also gives 0.
            number = static_cast<ViUInt16>(atoi(canonical.c_str() + n));
            return true;
        }
    }
    return false;
}

std::string FullResourceName(const std::string& address) {
    std::string resource = TranslateAddress(address, 0);
    const bool typed = resource.find("::INSTR") != std::string::npos ||
                       resource.find("::SOCKET") != std::string::npos ||
                       resource.find("::INTFC") != std::string::npos;
    // Only GPIB and ASRL names without a class get "::INSTR": "GPIB0::5" becomes
    // "GPIB0::5::INSTR".
    if (!typed && (resource.rfind("GPIB", 0) == 0 || resource.rfind("ASRL", 0) == 0)) {
        resource += "::INSTR";
    }
    return resource;
}

std::string HostAddress(const std::string& resource) {
    const std::string upper = Upper(resource);
    unsigned number = 0;
    int used = 0;
    // %n records where the number ended and does not count in sscanf's result; the rest must be
    // exactly "::INSTR", so "GPIB0::5::INSTR" (used 8) gives "DEV5" while "GPIB0::5::3::INSTR"
    // falls through.
    if (sscanf(upper.c_str(), "GPIB0::%u%n", &number, &used) == 1 &&
        upper.compare(static_cast<size_t>(used), std::string::npos, "::INSTR") == 0) {
        return "DEV" + std::to_string(number);
    }
    if (sscanf(upper.c_str(), "ASRL%u%n", &number, &used) == 1 &&
        upper.compare(static_cast<size_t>(used), std::string::npos, "::INSTR") == 0) {
        return "COM" + std::to_string(number);
    }
    // Names that match neither form come back in their own case, not upper-cased.
    return resource;
}

}  // namespace zvds
