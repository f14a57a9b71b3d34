/*
 * Maps serial resource names between the ASRLn form and pyvisa-py's device-path form. ToPyvisaName
 * parses the port number and resolves it through `lookup`, falling back to /dev/ttyS<n-1>.
 * FromPyvisaName inverts this by running ports 1 to kSerialPorts through ToPyvisaName, so the two
 * directions agree for the same lookup. NamedSerialDevices lists only the ports whose variable is
 * set and non-empty.
 */
#include "SerialNames.h"

#include <cctype>
#include <string>

namespace zpyvisa {

namespace {

// Only `text` is upper-cased, so `word` must be given in upper case. The result is false when
// `text` ends first.
bool StartsWithNoCase(const std::string& text, size_t at, const char* word) {
    for (size_t i = 0; word[i] != '\0'; ++i) {
        if (at + i >= text.size() ||
            std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ToPyvisaName(const std::string& name, const char* (*lookup)(const char*)) {
    if (!StartsWithNoCase(name, 0, "ASRL")) {
        return name;
    }
    size_t end = 4;
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) {
        ++end;
    }
    // Digits only, a sensible count of them, and nothing after but ::INSTR.
    if (end == 4 || end - 4 > 4) {
        return name;
    }
    // The only suffix allowed is exactly the seven characters "::INSTR", in any case:
    // "asrl3::instr" passes, while "ASRL3::INSTR::X" does not.
    if (end != name.size() && !(name.size() - end == 7 && StartsWithNoCase(name, end, "::INSTR"))) {
        return name;
    }
    const std::string digits = name.substr(4, end - 4);
    const int port = std::stoi(digits);
    // There is no COM0, so "ASRL0" stays as it is.
    if (port < 1) {
        return name;
    }
    const std::string variable = "ZVDS_SERIAL_" + std::to_string(port);
    const char* device = lookup != nullptr ? lookup(variable.c_str()) : nullptr;
    if (device != nullptr && device[0] != '\0') {
        return std::string("ASRL") + device + "::INSTR";
    }
    // For example, ASRL3 with no ZVDS_SERIAL_3 set becomes ASRL/dev/ttyS2::INSTR.
    return "ASRL/dev/ttyS" + std::to_string(port - 1) + "::INSTR";
}

std::string FromPyvisaName(const std::string& name, const char* (*lookup)(const char*)) {
    if (name.compare(0, 5, "ASRL/") != 0) {
        return name;
    }
    // The first match wins. If two variables name the same device, the lower port number is the
    // one shown.
    for (int port = 1; port <= kSerialPorts; ++port) {
        const std::string ours = "ASRL" + std::to_string(port) + "::INSTR";
        if (ToPyvisaName(ours, lookup) == name) {
            return ours;
        }
    }
    return name;
}

std::vector<std::string> NamedSerialDevices(const char* (*lookup)(const char*)) {
    std::vector<std::string> names;
    for (int port = 1; port <= kSerialPorts && lookup != nullptr; ++port) {
        const char* device = lookup(("ZVDS_SERIAL_" + std::to_string(port)).c_str());
        if (device != nullptr && device[0] != '\0') {
            names.push_back(std::string("ASRL") + device + "::INSTR");
        }
    }
    return names;
}

}  // namespace zpyvisa
