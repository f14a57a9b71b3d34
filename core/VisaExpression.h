// A VISA resource search expression as a regular expression, and the copy
// of a found name into the caller's buffer: what every viFindRsrc of ours
// shares (the simulator's, the adapter library's).
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <regex>
#include <string>

#include "VisaFind.h"

namespace zvds {

// A VISA search expression is a regular expression in which "?" stands for
// any one character; "*", "+", "[...]", "[^...]", "(...)", "|" and "\" mean
// what they mean in a regular expression. Attribute expressions ("{...}") are
// not supported. False when the expression cannot be used.
inline bool VisaExpressionToRegex(const std::string& expression, std::regex& out) {
    std::string pattern;
    bool inClass = false;
    for (size_t i = 0; i < expression.size(); ++i) {
        const char c = expression[i];
        if (c == '\\') {
            if (++i == expression.size()) {
                return false;
            }
            pattern += '\\';
            pattern += expression[i];
        } else if (inClass) {
            pattern += c;
            inClass = c != ']';
        } else if (c == '[') {
            pattern += c;
            inClass = true;
            // A "]" right after "[" or "[^" belongs to the class.
            if (i + 1 < expression.size() && expression[i + 1] == '^') {
                pattern += expression[++i];
            }
            if (i + 1 < expression.size() && expression[i + 1] == ']') {
                pattern += "\\]";
                ++i;
            }
        } else if (c == '?') {
            pattern += '.';
        } else if (c == '*' || c == '+' || c == '(' || c == ')' || c == '|') {
            pattern += c;
        } else if (c == '{' || c == '}') {
            return false;
        } else if (isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '_') {
            pattern += c;
        } else {
            pattern += '\\';
            pattern += c;
        }
    }
    if (inClass || pattern.empty()) {
        return false;
    }
    try {
        // Resource names are matched without regard to case.
        out = std::regex(pattern, std::regex::ECMAScript | std::regex::icase);
    } catch (const std::regex_error&) {
        return false;
    }
    return true;
}

// Into a buffer of VI_FIND_BUFLEN, cut to fit.
inline void CopyFindName(const std::string& name, char* description) {
    if (description != nullptr) {
        const size_t n = std::min(name.size(), static_cast<size_t>(VI_FIND_BUFLEN - 1));
        memcpy(description, name.data(), n);
        description[n] = '\0';
    }
}

}  // namespace zvds
