// Text in another case, for tests that show a name is matched without case.
#pragma once

#include <cctype>
#include <string>

namespace ztest {

inline std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace ztest
