// LeCroy waveform replies built byte by byte, for the tests that drive the
// conversion directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ztest {

inline std::string Be32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    }
    return out;
}

// `before` (text without "#"), "#9" and nine length digits, a descriptor of
// `descriptor` bytes (at least 120) whose length field (byte 36) says
// `descriptorField` and whose point count (byte 116) says `countField`, then
// the points' bytes.
inline std::string LeCroyBlockReply(const std::string& points, uint32_t descriptorField,
                                    uint32_t countField, size_t descriptor,
                                    const std::string& before = "C1:WF ALL,") {
    std::string d(descriptor, '\0');
    for (size_t i = 0; i < d.size(); ++i) {
        d[i] = static_cast<char>((i * 13) & 0x7F);  // a "#" here is harmless: the first is before
    }
    d.replace(36, 4, Be32(descriptorField));
    d.replace(116, 4, Be32(countField));
    std::string length = std::to_string(d.size() + points.size());
    length.insert(0, 9 - length.size(), '0');
    return before + "#9" + length + d + points;
}

}  // namespace ztest
