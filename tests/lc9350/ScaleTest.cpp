// How the tool reads a LeCroy's scale: the descriptor of "C1:WF? DESC" read
// byte for byte in either byte order from replies on guard pages, what it
// refuses, and the plug-in's conversion turned back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "FencedBytes.h"
#include "LeCroyConversion.h"
#include "LeCroyScale.h"
#include "models/LeCroy93xx.h"

namespace {

using zvds::InstrumentScale;
using zvds::SamplePoints;
using zvds::lc9350::WaveDescriptor;

// A LECROY_2_2 descriptor built field by field, in either byte order.
class Descriptor {
public:
    // Every field the parser reads gets a value that passes, so each refused case below changes a
    // single field. The gain of 0.5/6400 gives 256 × 0.5/6400 = 0.02 V per code, which is 25 codes
    // a division. Byte 34 alone carries COMM_ORDER: high first leaves the 16-bit field at 34 as 0,
    // and low first reads byte 34 = 1 as 1.
    explicit Descriptor(bool lowFirst = false) : m_low(lowFirst), m_bytes(346, '\0') {
        Text(0, "WAVEDESC");
        Text(16, "LECROY_2_2");
        U16(32, 1);  // words
        m_bytes[34] = lowFirst ? 1 : 0;
        U32(36, 346);
        U32(116, 12288);
        U32(120, 49152);
        U32(132, 0);
        U32(136, 4);
        F32(156, 0.5f / 6400);
        F32(160, 0.25f);
        F32(164, 25600);
        F32(168, -25600);
        F32(176, 1e-8f);
        F64(180, -2.5e-4);
        Text(196, "V");
        Text(244, "S");
    }
    // U16, U32, F32 and F64 all go through Put, so each one follows the byte order chosen at
    // construction.
    Descriptor& U16(size_t at, uint16_t v) { return Put(at, v, 2); }
    Descriptor& U32(size_t at, uint32_t v) { return Put(at, v, 4); }
    // The float's bit pattern is copied with memcpy and not cast, so Put writes its exact bits in
    // the chosen order.
    Descriptor& F32(size_t at, float v) {
        uint32_t bits = 0;
        memcpy(&bits, &v, 4);
        return Put(at, bits, 4);
    }
    Descriptor& F64(size_t at, double v) {
        uint64_t bits = 0;
        memcpy(&bits, &v, 8);
        return Put(at, bits, 8);
    }
    // No terminator is written: the zero fill ends the text. Writing a shorter text over a longer
    // one would leave the old tail. The caller must keep at + size within the 346 bytes.
    Descriptor& Text(size_t at, const std::string& text) {
        memcpy(&m_bytes[at], text.data(), text.size());
        return *this;
    }
    Descriptor& Byte(size_t at, uint8_t v) {
        m_bytes[at] = static_cast<char>(v);
        return *this;
    }
    const std::string& Bytes() const { return m_bytes; }
    // The reply with a response header and a nine-digit length.
    std::string Reply() const {
        char length[16];
        snprintf(length, sizeof(length), "#9%09zu", m_bytes.size());
        return "C1:WF DESC," + std::string(length) + m_bytes + "\n";
    }

private:
    // Worked shifts: at width 4, high first puts bits 24..31 in the first byte, and low first puts
    // bits 0..7 there.
    Descriptor& Put(size_t at, uint64_t v, size_t width) {
        for (size_t i = 0; i < width; ++i) {
            const size_t shift = 8 * (m_low ? i : width - 1 - i);
            m_bytes[at + i] = static_cast<char>((v >> shift) & 0xFF);
        }
        return *this;
    }
    bool m_low;
    std::string m_bytes;
};

// The parser gets the fenced copy's exact size and no terminator, so every bound it uses must come
// from the reply's own bytes.
bool Parse(const std::string& reply, InstrumentScale& scale, std::string& reason) {
    const ztest::FencedBytes fenced(reply);
    return zvds::lc9350::ParseScaleReply(fenced.data(), fenced.size(), scale, reason);
}

// ReadWaveDescriptor takes both orders and reports which one it found in lowFirst, while
// ParseScaleReply refuses low first (the "LOFIRST" case below).
TEST(LeCroyScale, TheDescriptorReadsAlikeInEitherByteOrder) {
    for (bool lowFirst : {false, true}) {
        const ztest::FencedBytes fenced(Descriptor(lowFirst).Reply());
        WaveDescriptor d;
        std::string reason;
        ASSERT_TRUE(zvds::lc9350::ReadWaveDescriptor(fenced.data(), fenced.size(), d, reason))
            << reason;
        EXPECT_EQ(d.lowFirst, lowFirst);
        EXPECT_EQ(d.commType, 1);
        EXPECT_EQ(d.count, 12288);
        EXPECT_EQ(d.pointsPerScreen, 49152);
        EXPECT_EQ(d.sparsing, 4);
        EXPECT_EQ(d.verticalGain, 0.5f / 6400);
        EXPECT_EQ(d.verticalOffset, 0.25f);
        EXPECT_EQ(d.horizInterval, 1e-8f);
        EXPECT_EQ(d.horizOffset, -2.5e-4);
        EXPECT_EQ(d.vertUnit, "V");
        EXPECT_EQ(d.horUnit, "S");
    }
}

// A first point of 8 (byte 132) moves the first point's time by 8 intervals.
TEST(LeCroyScale, VoltsAreGainTimesDataLessOffsetAndPointsAreSparsed) {
    InstrumentScale s;
    std::string reason;
    ASSERT_TRUE(Parse(Descriptor().U32(132, 8).Reply(), s, reason)) << reason;
    // The grid edges at bytes 164 and 168 are ±25600 data units: 51200 × 0.5/6400 = 4 V over 8
    // divisions, which is 0.5 V a division. Code 0 is the word −32768, so −32768 × gain − 0.25.
    const double gain = 0.5f / 6400;
    // Code c is the high byte of the word (c - 128) x 256.
    EXPECT_DOUBLE_EQ(s.voltsPerCode, 256 * gain);
    EXPECT_DOUBLE_EQ(s.voltsAtCodeZero, -128 * 256 * gain - 0.25);
    EXPECT_DOUBLE_EQ(s.voltsAtCodeZero + 128 * s.voltsPerCode, -0.25);
    // Point n is the trace's point 8 + 4n.
    EXPECT_DOUBLE_EQ(s.firstPointSeconds, -2.5e-4 + 8 * static_cast<double>(1e-8f));
    EXPECT_DOUBLE_EQ(s.secondsPerPoint, 4 * static_cast<double>(1e-8f));
    EXPECT_EQ(s.points, 12288u);
    // The screen: the grid's edges 8 divisions apart, 49152 points over 10.
    EXPECT_NEAR(s.voltsPerDivision, 0.5, 1e-7);  // the gain is a float
    EXPECT_NEAR(s.centreVolts, -0.25, 1e-9);
    EXPECT_NEAR(s.secondsPerDivision, 49152 * 1e-8 / 10, 1e-12);
    EXPECT_DOUBLE_EQ(s.screenStartSeconds, -2.5e-4);
}

// `reason` need only appear somewhere in the parser's reason, not match it whole.
struct RefusedCase {
    const char* name;
    std::function<std::string()> reply;
    const char* reason;  // a part of it
};

// A `keep` beyond the reply's size gives the whole reply, since substr clamps the count.
std::string Cut(const std::string& reply, size_t keep) {
    return reply.substr(0, keep);
}

// Cases that cut bytes use counts from the Reply layout: 11 + 11 + 291 keeps 291 descriptor bytes,
// one short of the 292 where the fields end. "#3200" promises only 200 bytes, and "#9000" gives 3
// of its nine digits. 0xFFFFFFFF and 0x80000000 are read as signed and fall below zero.
TEST(LeCroyScale, RepliesThatGiveNoScaleAreRefusedWithTheirReason) {
    const float inf = INFINITY, nan = NAN;
    const std::string good = Descriptor().Reply();
    const RefusedCase cases[] = {
        {"no block", [] { return std::string("C1:WF DESC,\n"); }, "no block"},
        {"no digit after #", [] { return std::string("C1:WF DESC,#"); }, "no length digits"},
        {"indefinite length", [] { return std::string("#0") + Descriptor().Bytes(); },
         "no length digits"},
        {"length digits cut", [] { return std::string("#9000"); }, "within its block's length"},
        {"length not a number", [] { return "#90000x0346" + Descriptor().Bytes(); },
         "not a number"},
        {"block of fewer bytes than the fields", [] { return "#3200" + Descriptor().Bytes(); },
         "cut short"},
        {"reply cut in the descriptor", [&] { return Cut(good, 11 + 11 + 291); }, "cut short"},
        {"no WAVEDESC", [] { return Descriptor().Text(0, "WAVEDESK").Reply(); }, "no WAVEDESC"},
        {"another template", [] { return Descriptor().Text(16, "LECROY_3_1").Reply(); },
         "LECROY_3_1"},
        {"COMM_ORDER neither", [] { return Descriptor().Byte(34, 1).Byte(35, 1).Reply(); },
         "COMM_ORDER"},
        {"COMM_ORDER 1 high byte first", [] { return Descriptor().Byte(35, 1).Reply(); },
         "COMM_ORDER"},
        {"descriptor shorter than its fields", [] { return Descriptor().U32(36, 200).Reply(); },
         "too short"},
        {"bytes", [] { return Descriptor().U16(32, 0).Reply(); }, "sends bytes"},
        {"unknown COMM_TYPE", [] { return Descriptor().U16(32, 7).Reply(); }, "unknown COMM_TYPE"},
        {"low byte first", [] { return Descriptor(true).Reply(); }, "LOFIRST"},
        {"zero gain", [] { return Descriptor().F32(156, 0).Reply(); }, "VERTICAL_GAIN is 0"},
        {"infinite gain", [=] { return Descriptor().F32(156, inf).Reply(); }, "VERTICAL_GAIN"},
        {"gain not a number", [=] { return Descriptor().F32(156, nan).Reply(); }, "VERTICAL_GAIN"},
        {"offset not a number", [=] { return Descriptor().F32(160, nan).Reply(); },
         "VERTICAL_OFFSET"},
        {"no interval", [] { return Descriptor().F32(176, 0).Reply(); }, "HORIZ_INTERVAL is 0"},
        {"negative interval", [] { return Descriptor().F32(176, -1e-8f).Reply(); },
         "HORIZ_INTERVAL"},
        {"infinite horizontal offset", [] { return Descriptor().F64(180, INFINITY).Reply(); },
         "HORIZ_OFFSET"},
        {"negative count", [] { return Descriptor().U32(116, 0xFFFFFFFFu).Reply(); }, "below zero"},
        {"negative sparsing", [] { return Descriptor().U32(136, 0x80000000u).Reply(); },
         "below zero"},
        {"not volts", [] { return Descriptor().Text(196, "DB").Reply(); }, "not volts"},
        {"not seconds", [] { return Descriptor().Text(244, "HZ").Reply(); }, "not volts"},
    };
    // Each reason must also stay on one line, with no line feed in it.
    for (const RefusedCase& c : cases) {
        InstrumentScale scale;
        std::string reason;
        EXPECT_FALSE(Parse(c.reply(), scale, reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << c.name;
    }
}

// Sparsing 0 is taken as every point, so the spacing is one interval. Units are matched in either
// case, and LECROY_2_3 passes like LECROY_2_2.
TEST(LeCroyScale, UnitsInAnyCaseSparsing0AndTheLaterTemplateAreTaken) {
    InstrumentScale s;
    std::string reason;
    EXPECT_TRUE(Parse(Descriptor().Text(196, "v").Text(244, "s").U32(136, 0).Reply(), s, reason))
        << reason;
    EXPECT_DOUBLE_EQ(s.secondsPerPoint, static_cast<double>(1e-8f));  // 0 sends every point
    EXPECT_TRUE(Parse(Descriptor().Text(16, "LECROY_2_3").Reply(), s, reason)) << reason;
    // A negative gain is an inverted trace: its volts still follow.
    EXPECT_TRUE(Parse(Descriptor().F32(156, -1e-4f).Reply(), s, reason)) << reason;
    // A negative gain makes volts per code negative, but volts per division stays positive.
    EXPECT_LT(s.voltsPerCode, 0);
    EXPECT_GT(s.voltsPerDivision, 0);
}

// The good reply is 11 + 11 + 346 + 1 = 369 bytes. Prefixes of 314 bytes or more hold every field,
// so 369 − 314 + 1 = 56 of them are taken. Each prefix that is refused must give a reason.
TEST(LeCroyScale, EveryPrefixOfAGoodReplyIsReadWithinItsBytes) {
    const std::string good = Descriptor().Reply();
    size_t taken = 0;
    for (size_t keep = 0; keep <= good.size(); ++keep) {
        InstrumentScale scale;
        std::string reason;
        if (Parse(Cut(good, keep), scale, reason)) {
            ++taken;
        } else {
            EXPECT_FALSE(reason.empty()) << keep;
        }
    }
    // The fields end 292 bytes into the descriptor; the rest may be missing.
    EXPECT_EQ(taken, good.size() - (11 + 11 + 292) + 1);
}

// 0.2 V a division at 25 codes a division is 0.008 V per code. An offset of −0.35 puts the centre
// at 0.35 V. The screen starts 5 divisions before the trigger: −5 × 2e-6 = −1e-5 s.
TEST(LeCroyScale, TheSimulatedInstrumentSaysItsScaleWithEveryHeader) {
    for (const char* header : {"CHDR OFF", "CHDR SHORT", "CHDR LONG"}) {
        zsim::LeCroy93xx scope("9354AM");
        zsim::ChannelScale set;
        set.voltsPerDivision = 0.2;
        set.offset = -0.35;
        set.secondsPerDivision = 2e-6;
        ASSERT_TRUE(scope.SetScale("C2", set));
        ASSERT_TRUE(scope.SetRecord("C2", std::vector<int32_t>(49152, 0)));
        scope.Receive(std::string(header) + ";WFSU SP,4,NP,12288,FP,0,SN,0;C2:WF? DESC");
        ASSERT_EQ(scope.Outbox().size(), 1u) << header;
        const std::string reply = scope.Outbox().front();
        scope.Outbox().clear();
        // The descriptor alone, its data array not sent.
        EXPECT_EQ(reply.find("#9000000346"), reply.size() - 346 - 1 - 11) << header;
        InstrumentScale s;
        std::string reason;
        ASSERT_TRUE(Parse(reply, s, reason)) << header << ": " << reason;
        EXPECT_NEAR(s.voltsPerDivision, 0.2, 1e-7) << header;
        EXPECT_NEAR(s.voltsPerCode, 0.2 / 25, 1e-9) << header;
        EXPECT_NEAR(s.centreVolts, 0.35, 1e-7) << header;
        EXPECT_NEAR(s.secondsPerDivision, 2e-6, 2e-12) << header;
        EXPECT_NEAR(s.screenStartSeconds, -1e-5, 1e-15) << header;
        EXPECT_EQ(s.points, 12288u) << header;
        // The descriptor of the whole waveform says the same scale.
        scope.Receive("C2:WF?");
        InstrumentScale whole;
        ASSERT_TRUE(Parse(scope.Outbox().front(), whole, reason)) << reason;
        EXPECT_EQ(whole.voltsPerCode, s.voltsPerCode);
        EXPECT_EQ(whole.secondsPerPoint, s.secondsPerPoint);
    }
}

// Samples as the plug-in makes them from `codes` (first bytes 0..255 of the
// points), by its own conversion.
std::vector<uint16_t> Converted(const std::vector<uint8_t>& codes) {
    // A bare block with no response header. Bytes 36..39 say 0x015A = 346, bytes 116..119 give the
    // count high byte first, and each point's high byte is the code with its top bit flipped.
    std::string block(346, '\0');
    block[36 + 2] = 0x01;  // WAVE_DESCRIPTOR 346
    block[36 + 3] = 0x5A;
    const uint32_t n = static_cast<uint32_t>(codes.size());
    for (int i = 0; i < 4; ++i) {
        block[116 + i] = static_cast<char>(n >> (24 - 8 * i));
    }
    for (uint8_t code : codes) {
        block += static_cast<char>(code ^ 0x80);
        block += '\x5A';
    }
    // The length is padded to nine digits, e.g. 346 + 2 × 12288 = 24922 becomes "000024922".
    const std::string reply = "#9" + std::string(9 - std::to_string(block.size()).size(), '0') +
                              std::to_string(block.size()) + block;
    // The conversion always fills 1024 samples and must return 0 here.
    std::vector<uint16_t> samples(1024, 0);
    EXPECT_EQ(zvds::lc9350::ConvertWaveformReply(reinterpret_cast<const uint8_t*>(reply.data()),
                                                 reply.size(), samples.data()),
              0);
    return samples;
}

// The bases are 0, 1024 and 2048, which cover the sums 0..3060 (3060 = 12 × 255). Each sum is
// split greedily into twelve codes, e.g. 600 as 255, 255, 90 and nine zeros. So each of the 3061
// sums must give a sample value of its own that maps back to sum / 12.
TEST(LeCroyScale, EverySumOfTwelveCodesComesBackExactly) {
    // Groups whose codes add up to every sum from 0 to 3060, 1024 at a time.
    for (uint32_t base = 0; base <= 3060; base += 1024) {
        std::vector<uint8_t> codes;
        for (uint32_t k = 0; k < 1024; ++k) {
            uint32_t sum = std::min(base + k, 3060u);
            for (int j = 0; j < 12; ++j) {
                const uint32_t code = std::min(sum, 255u);
                codes.push_back(static_cast<uint8_t>(code));
                sum -= code;
            }
        }
        const std::vector<uint16_t> samples = Converted(codes);
        InstrumentScale scale;
        // Only the point count matters to SampleOfPoints here: 12288 points make 1024 full groups
        // of twelve.
        scale.points = 12288;
        for (uint32_t k = 0; k < 1024; ++k) {
            SamplePoints p;
            ASSERT_TRUE(zvds::lc9350::SampleOfPoints(scale, k, samples[k], p)) << base + k;
            EXPECT_DOUBLE_EQ(p.code, std::min(base + k, 3060u) / 12.0) << base + k;
            EXPECT_EQ(p.first, 12 * k);
            EXPECT_EQ(p.last, 12 * k + 11);
        }
    }
}

// `holds` says whether the sample stands for any points; `code`, `first` and `last` are checked
// only when it does.
struct SampleCase {
    const char* name;
    uint32_t points;
    size_t index;
    uint16_t value;
    bool holds;
    double code;
    uint32_t first, last;
};

// Worked: 2048 = 16 × 128, and index 5 covers points 60..71. 4080 = 16 × 255 is the top of the
// scale, so 4081 holds nothing. With 100 points, group 8 holds points 96..99, whose plain sum 400
// means code 100, and more than 4 × 255 = 1020 holds nothing.
TEST(LeCroyScale, SamplesStandForTheirPointsOrForNone) {
    const SampleCase cases[] = {
        {"a full group", 12288, 5, 2048, true, 128, 60, 71},
        {"the last full group", 12288, 1023, 4080, true, 255, 12276, 12287},
        {"a value no sum of twelve gives", 12288, 5, 3, false, 0, 0, 0},
        {"above the scale", 12288, 5, 4081, false, 0, 0, 0},
        {"beyond the points", 12288, 1024, 0, false, 0, 0, 0},
        {"more points than asked: the first 12288", 50000, 1023, 16, true, 1, 12276, 12287},
        // 100 points: 8 groups and 4 left over, their plain sum.
        {"the part group", 100, 8, 400, true, 100, 96, 99},
        {"the part group above its scale", 100, 8, 1021, false, 0, 0, 0},
        {"after the part group", 100, 9, 0, false, 0, 0, 0},
        {"no points", 0, 0, 0, false, 0, 0, 0},
        {"a far index", 12288, std::numeric_limits<size_t>::max(), 0, false, 0, 0, 0},
    };
    for (const SampleCase& c : cases) {
        InstrumentScale scale;
        scale.points = c.points;
        SamplePoints p;
        EXPECT_EQ(zvds::lc9350::SampleOfPoints(scale, c.index, c.value, p), c.holds) << c.name;
        if (c.holds) {
            EXPECT_DOUBLE_EQ(p.code, c.code) << c.name;
            EXPECT_EQ(p.first, c.first) << c.name;
            EXPECT_EQ(p.last, c.last) << c.name;
        }
    }
}

}  // namespace
