// The five waveform conversions written the plainest way, one point at a
// time, from the contracts in the plug-ins' conversion headers. The tests
// (ConversionTest.cpp) and the fuzz targets (fuzz/plugins/) compare the
// plug-ins' conversions, whichever instruction set they run on, with these.
//
// Each takes the first `received` bytes of a reply and returns 0 on success,
// else the message number the read reports (the four conversions that answer
// true or false: 1236 for false).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Messages.h"

namespace zref {

// LeCroy: anything, then "#", a digit n, n digits, then the block: a WAVEDESC
// descriptor (its length at byte 36, the point count at byte 116, both most
// significant byte first) and 16-bit points. Sample s is floor(16 x mean) of
// the codes of points 12s .. 12s+11 (the first byte of a point with its top
// bit inverted), at most 12288 points; a last, incomplete group gives its
// plain sum. A trace without points clears the 1024 samples (1304); a reply
// that cannot be interpreted within the bytes received leaves them (1236).
inline int32_t Lc9350(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (reply == nullptr) {
        return zvds::kMsgBadResponse;
    }
    size_t hash = 0;
    while (hash < received && reply[hash] != '#') {
        ++hash;
    }
    if (hash + 1 >= received || reply[hash + 1] < '0' || reply[hash + 1] > '9') {
        return zvds::kMsgBadResponse;
    }
    const size_t start = hash + 2 + (reply[hash + 1] - '0');
    if (start + 120 > received) {
        return zvds::kMsgBadResponse;
    }
    const uint8_t* block = reply + start;
    const size_t available = received - start;
    uint32_t descriptor = 0;
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i) {
        descriptor = descriptor * 256 + block[36 + i];
        count = count * 256 + block[116 + i];
    }
    if (descriptor > available || count >= 0x80000000u) {
        return zvds::kMsgBadResponse;
    }
    const size_t points = std::min<size_t>(count, 12288);
    if (descriptor + 2 * points > available) {
        return zvds::kMsgBadResponse;
    }
    for (int s = 0; s < 1024; ++s) {
        samples[s] = 0;
    }
    if (count == 0) {
        return zvds::kMsgNoSuchChannel;
    }
    const uint8_t* data = block + descriptor;
    for (size_t first = 0; first < points; first += 12) {
        const size_t last = std::min<size_t>(first + 12, points);
        unsigned sum = 0;
        for (size_t p = first; p < last; ++p) {
            sum += data[2 * p] ^ 0x80u;
        }
        const bool full = last - first == 12;
        samples[first / 12] = static_cast<uint16_t>(full ? 16 * sum / 12 : sum);
    }
    return 0;
}

// RHX4402A/4403A: 1024 words, most significant byte first, taken as they are.
inline int32_t Rhx4402(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < 2048) {
        return zvds::kMsgBadResponse;
    }
    for (size_t i = 0; i < 1024; ++i) {
        samples[i] = static_cast<uint16_t>(reply[2 * i] * 256 + reply[2 * i + 1]);
    }
    return 0;
}

// RHX6000: 1024 one-byte codes, x 16.
inline int32_t Rhx6000(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < 1024) {
        return zvds::kMsgBadResponse;
    }
    for (size_t i = 0; i < 1024; ++i) {
        samples[i] = static_cast<uint16_t>(reply[i] * 16);
    }
    return 0;
}

// TDS300: "#41000" (not examined), then 1000 one-byte codes, x 16.
inline int32_t Tds300(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < 6 + 1000) {
        return zvds::kMsgBadResponse;
    }
    for (size_t i = 0; i < 1000; ++i) {
        samples[i] = static_cast<uint16_t>(reply[6 + i] * 16);
    }
    return 0;
}

// RVT8800/8800U: 4096 bytes; sample i is 4 x the sum of bytes 4i .. 4i+3.
inline int32_t Rvt8800(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < 4096) {
        return zvds::kMsgBadResponse;
    }
    for (size_t i = 0; i < 1024; ++i) {
        unsigned sum = 0;
        for (size_t k = 0; k < 4; ++k) {
            sum += reply[4 * i + k];
        }
        samples[i] = static_cast<uint16_t>(4 * sum);
    }
    return 0;
}

}  // namespace zref
