// What the families' scale parses share to judge a reply's words and to say
// why it gives no scale: one line for a person, with the instrument's text
// shown safely.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "ScaleDialogue.h"

namespace zvds {
namespace scale_reason {

// Whether `text` is `upperWord` (upper case) without regard to case.
inline bool SameWithoutCase(const std::string& text, const char* upperWord) {
    size_t i = 0;
    for (; i < text.size() && upperWord[i] != '\0'; ++i) {
        const char c = text[i];
        if (((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c) != upperWord[i]) {
            return false;
        }
    }
    return i == text.size() && upperWord[i] == '\0';
}

// The instrument's text quoted for a message: printable, at most 16
// characters.
inline std::string Shown(const std::string& text) {
    std::string shown;
    for (char c : text.substr(0, 16)) {
        shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return "\"" + shown + "\"";
}

// Whether every number of a scale is finite: a scale made of finite fields
// can still overflow a double in its products.
inline bool IsFinite(const InstrumentScale& s) {
    const double values[] = {s.voltsPerCode,       s.voltsAtCodeZero,   s.firstPointSeconds,
                             s.secondsPerPoint,    s.voltsPerDivision,  s.centreVolts,
                             s.secondsPerDivision, s.screenStartSeconds};
    for (double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

inline std::string Number(double value) {
    char text[32];
    snprintf(text, sizeof(text), "%g", value);
    return text;
}

}  // namespace scale_reason
}  // namespace zvds
