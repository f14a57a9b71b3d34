/*
 * Builds the lines sent to the adapter: an escaped message ended by LF, or a "++" command.
 */
#include "HostLine.h"

namespace zprologix {

std::string MessageLine(const uint8_t* data, size_t size) {
    std::string line;
    // Room for about one escape per eight bytes; denser escaping only reallocates.
    line.reserve(size + size / 8 + 1);
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\r' || c == '\n' || c == kEscape || c == '+') {
            line += kEscape;
        }
        line += c;
    }
    line += '\n';
    return line;
}

std::string CommandLine(const std::string& command) {
    return "++" + command + "\n";
}

}  // namespace zprologix
