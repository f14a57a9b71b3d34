// Checks for numeric options: the whole text must be the number.
#pragma once

#include <cmath>
#include <string>

#include <CLI/CLI.hpp>

namespace zvds_tool {

// Decimal digits only: no sign, exponent, hex or trailing text.
inline CLI::Validator WholeNumber() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
                return "'" + text + "' is not a whole number";
            }
            return "";
        },
        "UINT");
}

// A finite number of seconds, 0 or more.
inline CLI::Validator Seconds() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            size_t used = 0;
            double value = 0;
            try {
                value = std::stod(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != text.size() || !std::isfinite(value) || value < 0) {
                return "'" + text + "' is not a number of seconds";
            }
            return "";
        },
        "SECONDS");
}

}  // namespace zvds_tool
