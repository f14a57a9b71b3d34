// Every plug-in's conversion against the plain reference loop of
// ConversionReferences.h, on random replies and on replies of edge values, at
// every alignment, short and long, and against a guard page. Built three
// times (see CMakeLists.txt): conversion_tests runs the versions the CPU
// chooses, conversion_avx2_tests the same without the AVX-512 versions,
// conversion_plain_tests the plain versions only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../plugins/Dispatch.h"
#include "ConversionReferences.h"
#include "FencedBytes.h"
#include "LeCroyConversion.h"
#include "Rhx4402Conversion.h"
#include "Rhx6000Conversion.h"
#include "Rvt8800Conversion.h"
#include "Tds300Conversion.h"

namespace {

typedef int32_t (*Convert)(const uint8_t* reply, size_t received, uint16_t* samples);

int32_t Lc9350(const uint8_t* reply, size_t received, uint16_t* samples) {
    return zvds::lc9350::ConvertWaveformReply(reply, received, samples);
}
int32_t Rhx4402(const uint8_t* reply, size_t received, uint16_t* samples) {
    return zvds::rhx4402::ConvertWords(reply, received, samples) ? 0 : zvds::kMsgBadResponse;
}
int32_t Rhx6000(const uint8_t* reply, size_t received, uint16_t* samples) {
    return zvds::rhx6000::ConvertWaveform(reply, received, samples) ? 0 : zvds::kMsgBadResponse;
}
int32_t Tds300(const uint8_t* reply, size_t received, uint16_t* samples) {
    return zvds::tds300::ConvertCurve(reply, received, samples) ? 0 : zvds::kMsgBadResponse;
}
int32_t Rvt8800(const uint8_t* reply, size_t received, uint16_t* samples) {
    return zvds::rvt8800::ConvertBytes(reply, received, samples) ? 0 : zvds::kMsgBadResponse;
}

struct Family {
    const char* name;
    Convert convert;    // the plug-in's
    Convert reference;  // ConversionReferences.h
    size_t length;      // a complete reply, in bytes, for the families of fixed length
};

const Family kFamilies[] = {
    {"lc9350", Lc9350, zref::Lc9350, 0},       {"rhx4402", Rhx4402, zref::Rhx4402, 2048},
    {"rhx6000", Rhx6000, zref::Rhx6000, 1024}, {"tds300", Tds300, zref::Tds300, 1006},
    {"rvt8800", Rvt8800, zref::Rvt8800, 4096},
};

const Family& FamilyNamed(const std::string& name) {
    for (const Family& f : kFamilies) {
        if (name == f.name) {
            return f;
        }
    }
    throw std::logic_error("no family " + name);
}

// Samples written by neither: 1024 and a guard behind them.
constexpr size_t kSampleRoom = 1024 + 64;
constexpr uint16_t kFill = 0xABCD;

// Runs both conversions on the same bytes, each into its own filled buffer
// (the plug-in's at `samplesAt` samples from a 64-byte boundary), and
// compares the results and every sample, guard included.
void ExpectSame(const Family& family, const uint8_t* reply, size_t received,
                const std::string& what, size_t samplesAt = 0) {
    std::vector<uint16_t> room(kSampleRoom + 64, kFill);
    const size_t toBoundary = (64 - reinterpret_cast<uintptr_t>(room.data()) % 64) % 64 / 2;
    const std::vector<uint16_t>::iterator start = room.begin() + toBoundary + samplesAt;
    const std::vector<uint16_t>::iterator end = start + kSampleRoom;
    std::vector<uint16_t> want(kSampleRoom, kFill);
    const int32_t result = family.convert(reply, received, &*start);
    ASSERT_TRUE(std::all_of(room.begin(), start, [](uint16_t s) { return s == kFill; }))
        << family.name << ", " << what << ": a sample written before the first";
    ASSERT_TRUE(std::all_of(end, room.end(), [](uint16_t s) { return s == kFill; }));
    const std::vector<uint16_t> got(start, end);
    const int32_t expected = family.reference(reply, received, want.data());
    ASSERT_EQ(result, expected) << family.name << ", " << what << ", " << received << " bytes";
    for (size_t i = 0; i < kSampleRoom; ++i) {
        ASSERT_EQ(got[i], want[i])
            << family.name << ", " << what << ", " << received << " bytes: sample " << i;
    }
}

// The same bytes placed at `offset` from a 64-byte boundary.
void ExpectSameAt(const Family& family, const std::string& reply, size_t offset,
                  const std::string& what) {
    std::vector<uint8_t> buffer(reply.size() + 128);
    uint8_t* at = buffer.data() + (64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64) + offset;
    memcpy(at, reply.data(), reply.size());
    ExpectSame(family, at, reply.size(), what + ", offset " + std::to_string(offset), offset % 16);
}

std::string RandomBytes(std::mt19937& random, size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

// Byte patterns at the edges of the codes: the extremes, the middle of the
// range, the sign bit alone, alternations, ramps.
std::vector<std::pair<std::string, std::string>> EdgePatterns(size_t size) {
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

// ---- The families of fixed length: RHX4402, RHX6000, TDS300, RVT8800 ----

class FixedLength : public testing::TestWithParam<std::string> {
protected:
    const Family& F() const { return FamilyNamed(GetParam()); }
};

TEST_P(FixedLength, RandomRepliesAtEveryAlignment) {
    std::mt19937 random(1234);
    for (size_t offset = 0; offset < 64; ++offset) {
        for (const size_t extra : {0, 1, 7, 64}) {
            ExpectSameAt(F(), RandomBytes(random, F().length + extra), offset, "random");
        }
    }
}

// The samples at every alignment the AVX2 versions tell apart (16 samples to
// a 32-byte boundary), the reply at a few.
TEST_P(FixedLength, SamplesAtEveryAlignment) {
    std::mt19937 random(555);
    for (size_t samplesAt = 0; samplesAt < 32; ++samplesAt) {
        const std::string reply = RandomBytes(random, F().length);
        for (const size_t offset : {0, 5}) {
            std::vector<uint8_t> buffer(reply.begin(), reply.end());
            buffer.insert(buffer.begin(), offset, 0);
            ExpectSame(F(), buffer.data() + offset, reply.size(),
                       "samples at " + std::to_string(samplesAt), samplesAt);
        }
    }
}

TEST_P(FixedLength, EdgeValues) {
    for (const auto& pattern : EdgePatterns(F().length + 3)) {
        for (const size_t offset : {0, 1, 3, 31}) {
            ExpectSameAt(F(), pattern.second, offset, pattern.first);
            ExpectSameAt(F(), pattern.second.substr(0, F().length), offset, pattern.first);
        }
    }
}

TEST_P(FixedLength, EveryLengthAroundTheComplete) {
    std::mt19937 random(99);
    const std::string full = RandomBytes(random, F().length + 64);
    for (size_t size = 0; size <= full.size(); size += size + 64 < F().length ? 61 : 1) {
        ExpectSameAt(F(), full.substr(0, size), size % 32, "prefix");
    }
    ExpectSame(F(), nullptr, 0, "no reply");
}

// The reply ends right before a page that may not be touched: a read of one
// byte beyond the bytes received crashes the test.
TEST_P(FixedLength, ReadsNothingBeyondTheBytesReceived) {
    std::mt19937 random(7);
    for (const size_t size : {F().length - 1, F().length, F().length + 1, F().length + 17}) {
        ztest::FencedBytes fenced(RandomBytes(random, size));
        ExpectSame(F(), fenced.data(), fenced.size(), "fenced");
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FixedLength,
                         testing::Values("rhx4402", "rhx6000", "tds300", "rvt8800"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// ---- LeCroy: a block with a descriptor and a point count ----

std::string Be32(uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    }
    return out;
}

// "C1:WF ALL," or other text without "#", "#9" and nine length digits, a
// descriptor of `descriptor` bytes (at least 120) with its two fields, the
// points' bytes, a line feed.
std::string LeCroyReply(const std::string& points, uint32_t countField, size_t descriptor,
                        const std::string& before = "C1:WF ALL,") {
    std::string d(descriptor, '\0');
    for (size_t i = 0; i < d.size(); ++i) {
        d[i] = static_cast<char>((i * 13) & 0x7F);  // no "#" needed: the search stops at the first
    }
    d.replace(36, 4, Be32(static_cast<uint32_t>(descriptor)));
    d.replace(116, 4, Be32(countField));
    std::string length = std::to_string(d.size() + points.size());
    length.insert(0, 9 - length.size(), '0');
    return before + "#9" + length + d + points + "\n";
}

const Family& LeCroy() {
    return FamilyNamed("lc9350");
}

// Point counts around the group of twelve, around 16 groups (the AVX2
// version's step) and around the 12288 points asked for.
const uint32_t kCounts[] = {0,    1,     11,    12,    13,    23,    24,    25,
                            191,  192,   193,   204,   383,   384,   385,   1000,
                            6144, 12096, 12228, 12276, 12287, 12288, 12289, 20000};

TEST(LeCroyConversion, RandomPointsOfEveryCount) {
    std::mt19937 random(4321);
    for (const uint32_t count : kCounts) {
        const size_t points = std::min<uint32_t>(count, 12288);
        for (int round = 0; round < 4; ++round) {
            // More points sent than counted, the count exactly, or too few.
            const size_t sent = round == 3 ? (points == 0 ? 0 : points - 1) : points + round;
            const std::string reply =
                LeCroyReply(RandomBytes(random, 2 * sent), count, 120 + 7 * round);
            ExpectSameAt(LeCroy(), reply, round * 5, "count " + std::to_string(count));
        }
    }
}

TEST(LeCroyConversion, EdgeValues) {
    for (const uint32_t count : {12u, 192u, 12288u, 12276u, 7u}) {
        for (const auto& pattern : EdgePatterns(2 * count)) {
            ExpectSameAt(LeCroy(), LeCroyReply(pattern.second, count, 346), 3,
                         pattern.first + ", count " + std::to_string(count));
        }
    }
}

TEST(LeCroyConversion, EveryLengthOfAReply) {
    std::mt19937 random(5);
    const std::string full = LeCroyReply(RandomBytes(random, 2 * 200), 200, 160, "x");
    for (size_t size = 0; size <= full.size(); ++size) {
        ExpectSameAt(LeCroy(), full.substr(0, size), size % 32, "prefix");
    }
    ExpectSame(LeCroy(), nullptr, 0, "no reply");
}

TEST(LeCroyConversion, BadFieldsAndRandomReplies) {
    std::mt19937 random(77);
    const std::string points = RandomBytes(random, 2 * 48);
    std::vector<std::string> replies = {
        "no block at all",
        "#",
        "#x",
        "#0",
        LeCroyReply(points, 0x7FFFFFFF, 120),
        LeCroyReply(points, 0x80000000, 120),
        LeCroyReply(points, 0xFFFFFFFF, 120),
    };
    std::string bigDescriptor = LeCroyReply(points, 48, 120);
    bigDescriptor.replace(bigDescriptor.find('#') + 11 + 36, 4, Be32(0xFFFFFFFF));
    replies.push_back(bigDescriptor);
    for (int i = 0; i < 200; ++i) {
        std::string reply = RandomBytes(random, 1 + random() % 700);
        if (i % 2 == 0) {
            reply[random() % reply.size()] = '#';
        }
        replies.push_back(reply);
    }
    for (const std::string& reply : replies) {
        ExpectSameAt(LeCroy(), reply, 0, "bad or random");
    }
}

TEST(LeCroyConversion, ReadsNothingBeyondTheBytesReceived) {
    std::mt19937 random(11);
    for (const uint32_t count : {12u, 192u, 385u, 12288u}) {
        std::string reply = LeCroyReply(RandomBytes(random, 2 * count), count, 346);
        reply.pop_back();  // the points end at the last byte received
        for (const size_t cut : {0, 1}) {
            ztest::FencedBytes fenced(reply.substr(0, reply.size() - cut));
            ExpectSame(LeCroy(), fenced.data(), fenced.size(),
                       "fenced, count " + std::to_string(count));
        }
    }
}

// What this program runs, for the log: which versions exist depends on the
// build (CMakeLists.txt), which of them run on the CPU.
TEST(Dispatch, SaysWhichVersionsRun) {
    std::string versions = "plain";
#if ZVDS_HAVE_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        versions = "avx2 (lc9350, rhx4402, rvt8800; rhx6000, tds300 too where no avx512)";
    }
#if ZVDS_HAVE_AVX512
    if (__builtin_cpu_supports("avx512bw")) {
        versions += ", avx512bw (rhx6000, tds300)";
    }
#endif
#endif
    printf("versions run here: %s\n", versions.c_str());
    RecordProperty("versions", versions);
}

}  // namespace
