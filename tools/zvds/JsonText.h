// Text as a JSON string, for the commands that write JSON by hand.
#pragma once

#include <cstdio>
#include <string>

namespace zvds_tool {

// The quoted string, with quotes, backslashes and control characters escaped.
inline std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace zvds_tool
