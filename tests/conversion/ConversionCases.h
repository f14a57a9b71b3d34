// A family's waveform conversion beside the same conversion written the
// plainest way, one point at a time, from the contract in the plug-in's
// conversion header. Each family's tests give theirs: a file named
// *ConversionCase.cpp in the family's test folder that registers it with
// ZTEST_CONVERSION_CASE(<short name>, ...); the build finds it by that line
// (cmake/ZvdsFamilies.cmake). The conversion tests (ConversionTest.cpp)
// compare the two on every kind of reply, each fuzz target on the fuzzer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Messages.h"

namespace ztest {

// Converts the first `received` bytes of a reply. Returns 0 on success, else
// the message number the read reports.
typedef int32_t (*Conversion)(const uint8_t* reply, size_t received, uint16_t* samples);

// A reply in the family's own shape, good or not.
struct ShapedReply {
    std::string what;
    std::string bytes;
    bool everyPrefix;  // also cut at every length
    bool fenced;       // also right before an inaccessible page, whole and one byte short
};

struct ConversionCase {
    const char* shortName;    // set by ZTEST_CONVERSION_CASE
    Conversion convert;       // the plug-in's
    Conversion reference;     // the plainest loop
    size_t points;            // the samples a successful conversion writes
    int32_t writesOnFailure;  // a failure after which samples may have changed; 0: none
    size_t length;            // a complete reply, for a family of fixed length; 0: not fixed
    // Replies of the family's shape, for a family whose replies have no fixed
    // length (the tests make those of a fixed length themselves).
    std::vector<ShapedReply> (*replies)(std::mt19937& random);
};

// A plug-in's conversion that answers true or false, as a Conversion: false
// is the bad response the read reports.
template <bool (*convert)(const uint8_t*, size_t, uint16_t*)>
int32_t TrueOrBadResponse(const uint8_t* reply, size_t received, uint16_t* samples) {
    return convert(reply, received, samples) ? 0 : zvds::kMsgBadResponse;
}

// The case of a family whose complete reply has a fixed length and whose
// failures write nothing.
inline ConversionCase FixedLengthCase(Conversion convert, Conversion reference, size_t points,
                                      size_t length) {
    ConversionCase c{};
    c.convert = convert;
    c.reference = reference;
    c.points = points;
    c.length = length;
    return c;
}

// Filled while the program starts, before main, in the order of linking.
inline std::vector<ConversionCase>& ConversionCases() {
    static std::vector<ConversionCase> cases;
    return cases;
}

inline const ConversionCase* FindConversionCase(const std::string& shortName) {
    for (const ConversionCase& c : ConversionCases()) {
        if (shortName == c.shortName) {
            return &c;
        }
    }
    return nullptr;
}

// Called by ZTEST_CONVERSION_CASE.
struct ConversionCaseRegistration {
    ConversionCaseRegistration(const char* shortName, ConversionCase conversion) {
        if (FindConversionCase(shortName) != nullptr) {
            fprintf(stderr, "two conversion cases for \"%s\"\n", shortName);
            abort();
        }
        conversion.shortName = shortName;
        ConversionCases().push_back(conversion);
    }
};

inline std::string RandomBytes(std::mt19937& random, size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// Byte patterns at the edges of the codes, named: the extremes, the middle
// of the range, the sign bit alone, alternations, ramps.
inline std::vector<std::pair<std::string, std::string>> EdgePatterns(size_t size) {
    std::vector<std::pair<std::string, std::string>> patterns;
    for (const int value : {0x00, 0xFF, 0x80, 0x7F, 0x01, 0xFE}) {
        char name[16];
        snprintf(name, sizeof(name), "all 0x%02X", value);
        patterns.push_back({name, std::string(size, static_cast<char>(value))});
    }
    std::string alternating(size, '\0');
    std::string otherAlternating(size, '\0');
    std::string ramp(size, '\0');
    std::string down(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        alternating[i] = static_cast<char>(i % 2 == 0 ? 0x00 : 0xFF);
        otherAlternating[i] = static_cast<char>(i % 2 == 0 ? 0xFF : 0x00);
        ramp[i] = static_cast<char>(i & 0xFF);
        down[i] = static_cast<char>(0xFF - (i * 7 & 0xFF));
    }
    patterns.push_back({"00 FF alternating", alternating});
    patterns.push_back({"FF 00 alternating", otherAlternating});
    patterns.push_back({"ramp", ramp});
    patterns.push_back({"steps down", down});
    return patterns;
}

}  // namespace ztest

// Registers a case (a ConversionCase value) under the family's short name as
// the generated family list spells it.
#define ZTEST_CONVERSION_CASE(shortName, ...)                                           \
    static const ::ztest::ConversionCaseRegistration ztest_conversion_case_##shortName( \
        #shortName, __VA_ARGS__)
