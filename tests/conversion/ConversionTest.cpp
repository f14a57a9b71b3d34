// Every family's conversion against the plain reference loop of its
// conversion case (ConversionCases.h, one in each family's tests), on random
// replies and on replies of edge values, at every alignment, short and long,
// and against a guard page. Built three times (see CMakeLists.txt):
// conversion_tests runs the versions the CPU chooses, conversion_avx2_tests
// the same without the AVX-512 versions, conversion_plain_tests the plain
// versions only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../plugins/Dispatch.h"
#include "ConversionCases.h"
#include "FencedBytes.h"
#include "Untouched.h"
#include "ZvdsFamilies.h"

namespace {

using ztest::ConversionCase;
using ztest::RandomBytes;

const ConversionCase& CaseNamed(const std::string& shortName) {
    const ConversionCase* found = ztest::FindConversionCase(shortName);
    if (found == nullptr) {
        throw std::logic_error("no conversion case for " + shortName);
    }
    return *found;
}

std::vector<std::string> CasesWhere(bool fixedLength) {
    std::vector<std::string> names;
    for (const zvds_families::Family& family : zvds_families::kFamilies) {
        const ConversionCase* found = ztest::FindConversionCase(family.shortName);
        if (found != nullptr && (found->length != 0) == fixedLength) {
            names.push_back(family.shortName);
        }
    }
    return names;
}

std::string ParamName(const testing::TestParamInfo<std::string>& info) {
    return info.param;
}

// A family without a case would drop out of every test here unnoticed.
TEST(ConversionCases, EveryFamilyHasOne) {
    for (const zvds_families::Family& family : zvds_families::kFamilies) {
        const ConversionCase* found = ztest::FindConversionCase(family.shortName);
        ASSERT_NE(found, nullptr) << family.shortName;
        EXPECT_TRUE(found->length != 0 || found->replies != nullptr)
            << family.shortName << ": neither a fixed length nor replies of its shape";
    }
    EXPECT_EQ(ztest::ConversionCases().size(), zvds_families::kCount);
}

// Samples written by neither: 1024 and a guard behind them.
constexpr size_t kSampleRoom = 1024 + 64;
using ztest::kUntouched;

// Runs both conversions on the same bytes, each into its own filled buffer
// (the plug-in's at `samplesAt` samples from a 64-byte boundary), and
// compares the results and every sample, guard included.
void ExpectSame(const ConversionCase& family, const uint8_t* reply, size_t received,
                const std::string& what, size_t samplesAt = 0) {
    std::vector<uint16_t> room(kSampleRoom + 64, kUntouched);
    const size_t toBoundary = (64 - reinterpret_cast<uintptr_t>(room.data()) % 64) % 64 / 2;
    const std::vector<uint16_t>::iterator start = room.begin() + toBoundary + samplesAt;
    const std::vector<uint16_t>::iterator end = start + kSampleRoom;
    std::vector<uint16_t> want(kSampleRoom, kUntouched);
    const int32_t result = family.convert(reply, received, &*start);
    ASSERT_TRUE(std::all_of(room.begin(), start, [](uint16_t s) { return s == kUntouched; }))
        << family.shortName << ", " << what << ": a sample written before the first";
    ASSERT_TRUE(std::all_of(end, room.end(), [](uint16_t s) { return s == kUntouched; }));
    const std::vector<uint16_t> got(start, end);
    const int32_t expected = family.reference(reply, received, want.data());
    ASSERT_EQ(result, expected) << family.shortName << ", " << what << ", " << received << " bytes";
    for (size_t i = 0; i < kSampleRoom; ++i) {
        ASSERT_EQ(got[i], want[i])
            << family.shortName << ", " << what << ", " << received << " bytes: sample " << i;
    }
}

// The same bytes placed at `offset` from a 64-byte boundary.
void ExpectSameAt(const ConversionCase& family, const std::string& reply, size_t offset,
                  const std::string& what) {
    std::vector<uint8_t> buffer(reply.size() + 128);
    uint8_t* at = buffer.data() + (64 - reinterpret_cast<uintptr_t>(buffer.data()) % 64) + offset;
    memcpy(at, reply.data(), reply.size());
    ExpectSame(family, at, reply.size(), what + ", offset " + std::to_string(offset), offset % 16);
}

// ---- The families of fixed length ----

class FixedLength : public testing::TestWithParam<std::string> {
protected:
    const ConversionCase& F() const { return CaseNamed(GetParam()); }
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
    for (const auto& pattern : ztest::EdgePatterns(F().length + 3)) {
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

INSTANTIATE_TEST_SUITE_P(Families, FixedLength, testing::ValuesIn(CasesWhere(true)), ParamName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FixedLength);

// ---- The families whose replies have a shape of their own ----

class Shaped : public testing::TestWithParam<std::string> {
protected:
    const ConversionCase& F() const { return CaseNamed(GetParam()); }
    std::vector<ztest::ShapedReply> Replies() const {
        std::mt19937 random(4321);
        return F().replies(random);
    }
};

TEST_P(Shaped, EveryReplyAtSeveralAlignments) {
    for (const ztest::ShapedReply& reply : Replies()) {
        for (const size_t offset : {0, 3, 5, 10, 15}) {
            ExpectSameAt(F(), reply.bytes, offset, reply.what);
        }
    }
}

TEST_P(Shaped, EveryLengthOfAReply) {
    for (const ztest::ShapedReply& reply : Replies()) {
        if (reply.everyPrefix) {
            for (size_t size = 0; size <= reply.bytes.size(); ++size) {
                ExpectSameAt(F(), reply.bytes.substr(0, size), size % 32, reply.what);
            }
        }
    }
    ExpectSame(F(), nullptr, 0, "no reply");
}

// The reply ends right before a page that may not be touched.
TEST_P(Shaped, ReadsNothingBeyondTheBytesReceived) {
    for (const ztest::ShapedReply& reply : Replies()) {
        if (reply.fenced) {
            for (const size_t cut : {0, 1}) {
                ztest::FencedBytes fenced(reply.bytes.substr(0, reply.bytes.size() - cut));
                ExpectSame(F(), fenced.data(), fenced.size(), "fenced, " + reply.what);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, Shaped, testing::ValuesIn(CasesWhere(false)), ParamName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Shaped);

// What this program runs, for the log: which versions exist depends on the
// build (CMakeLists.txt), which of them run on the CPU (and a conversion
// without a version for an instruction set runs its next best).
// Three versions that tell themselves apart, chosen as the conversions'
// versions are: the dispatch must take the best one the build and the CPU
// allow (a dispatch that always ran the plain version would pass every
// comparison with the reference loops).
const char* VersionPlain() {
    return "plain";
}
#if ZVDS_HAVE_AVX2
ZVDS_AVX2 const char* VersionAvx2() {
    return "avx2";
}
#endif
#if ZVDS_HAVE_AVX512
ZVDS_AVX512 const char* VersionAvx512() {
    return "avx512bw";
}
#endif

}  // namespace

ZVDS_DISPATCH_512(const char*, DispatchedVersion, (), (), VersionAvx512, VersionAvx2, VersionPlain)

namespace {

TEST(Dispatch, RunsTheBestVersionTheBuildAndTheCpuAllow) {
    std::string expected = "plain";
#if ZVDS_HAVE_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        expected = "avx2";
    }
#if ZVDS_HAVE_AVX512
    if (__builtin_cpu_supports("avx512bw")) {
        expected = "avx512bw";
    }
#endif
#endif
    printf("versions run here: %s\n", expected.c_str());
    RecordProperty("versions", expected);
    EXPECT_EQ(DispatchedVersion(), expected);
}

}  // namespace
