// How the tool reads a TDS's scale: the preamble of "WFMPRE?" with headers
// on (long or short keywords, any order) and off (by place), read from
// replies on guard pages, what it refuses, and the plug-in's samples turned
// back into codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FencedBytes.h"
#include "Tds300Scale.h"
#include "models/Tds300.h"

namespace {

using zvds::InstrumentScale;
using zvds::SamplePoints;
using zvds::tds300::Preamble;

// Copies the reply into FencedBytes and passes only its data and size, so the parser is bounded by
// that size alone and never by a terminating byte. Every test here that checks a Preamble goes
// through this.
bool Read(const std::string& reply, Preamble& p, std::string& reason) {
    const ztest::FencedBytes fenced(reply);
    return zvds::tds300::ReadPreamble(fenced.data(), fenced.size(), p, reason);
}

// Goes through the same FencedBytes copy as Read, but asks for the whole InstrumentScale. On
// refusal it fills `reason`, which the tests print or search.
bool Parse(const std::string& reply, InstrumentScale& scale, std::string& reason) {
    const ztest::FencedBytes fenced(reply);
    return zvds::tds300::ParseScaleReply(fenced.data(), fenced.size(), scale, reason);
}

// One preamble in the forms the instrument sends it.
const char* const kHeadersOn =
    ":WFMPRE:BYT_NR 1;BIT_NR 8;ENCDG BIN;BN_FMT RP;BYT_OR MSB;:WFMPRE:CH1:WFID \"Ch1, DC "
    "coupling, 200.0mV/div, 100.0us/div, 1000 points, Sample mode\";NR_PT 1000;PT_FMT Y;XUNIT "
    "\"s\";XINCR 1.0E-6;XZERO 2.0E-6;PT_OFF 500;YUNIT \"Volts\";YMULT 8.0E-3;YOFF 1.3E+2;YZERO "
    "-5.0E-2\n";
// The same preamble with shortened keywords (WFMP, BYT_N, YMU…), a shorter WFID and a CR LF
// ending. The parser must take these as the long forms.
const char* const kShortHeaders =
    ":WFMP:BYT_N 1;BIT_N 8;ENC BIN;BN_F RP;BYT_O MSB;:WFMP:CH1:WFI \"Ch1\";NR_P 1000;PT_F Y;"
    "XUN \"s\";XIN 1.0E-6;XZE 2.0E-6;PT_O 500;YUN \"Volts\";YMU 8.0E-3;YOF 1.3E+2;YZE -5.0E-2\r\n";
// The same values by position alone, 16 fields: 1 BYT_NR, 6 WFID, 7 NR_PT, 10 XINCR, 11 XZERO, 12
// PT_OFF, 14 YMULT, 15 YOFF, 16 YZERO. The refused cases expect "8 fields" and "17 fields" against
// this count.
const char* const kHeadersOff =
    "1;8;BIN;RP;MSB;\"Ch1, DC coupling, 200.0mV/div, 100.0us/div, 1000 points, Sample "
    "mode\";1000;Y;\"s\";1.0E-6;2.0E-6;500;\"Volts\";8.0E-3;1.3E+2;-5.0E-2\n";

TEST(Tds300Scale, ThePreambleReadsAlikeWithAndWithoutHeaders) {
    // A reply that starts without ":WFMPRE:" and puts YZERO first. It writes "ymult" in lower
    // case, gives a second YMULT of 9, spells BINARY in full, uses YUNIT "V" and leaves out
    // BIT_NR, BYT_OR and WFID. Reading it alike shows that order and case do not matter and that
    // those fields are not needed.
    const std::string reordered =
        "YZERO -5.0E-2;ymult 8.0E-3;:WFMPRE:YOFF 1.3E+2;YMULT 9;BYT_NR 1;ENCDG BINARY;BN_FMT "
        "RP;NR_PT 1000;PT_FMT Y;XUNIT \"s\";XINCR 1.0E-6;XZERO 2.0E-6;PT_OFF 500;YUNIT \"V\"";
    for (const std::string& reply : {std::string(kHeadersOn), std::string(kShortHeaders),
                                     std::string(kHeadersOff), reordered}) {
        Preamble p;
        std::string reason;
        ASSERT_TRUE(Read(reply, p, reason)) << reason << "\n" << reply;
        EXPECT_EQ(p.bytesPerPoint, 1) << reply;
        EXPECT_EQ(p.points, 1000) << reply;
        EXPECT_EQ(p.xIncrement, 1e-6) << reply;
        EXPECT_EQ(p.xZero, 2e-6) << reply;
        EXPECT_EQ(p.pointOffset, 500) << reply;
        EXPECT_EQ(p.yMultiplier, 8e-3) << reply;  // the first YMULT counts
        // "1.3E+2" in exponent form must come out as exactly 130.
        EXPECT_EQ(p.yOffset, 130) << reply;
        EXPECT_EQ(p.yZero, -5e-2) << reply;
        EXPECT_EQ(p.xUnit, "s") << reply;
        EXPECT_EQ(p.format, "RP") << reply;
    }
}

TEST(Tds300Scale, VoltsAndSecondsFollowThePreamblesFormulas) {
    InstrumentScale s;
    std::string reason;
    ASSERT_TRUE(Parse(kHeadersOn, s, reason)) << reason;
    // volts = (code - YOFF) x YMULT + YZERO; time = XZERO + XINCR x (n - PT_OFF)
    for (double code : {0.0, 128.0, 200.0, 255.0}) {
        // For code 128: (128 - 130) x 0.008 - 0.05 = -0.066 V. Matching this at every code forces
        // voltsPerCode = 0.008 and voltsAtCodeZero = YZERO - YOFF x YMULT = -0.05 - 1.04 = -1.09.
        EXPECT_NEAR(s.voltsAtCodeZero + code * s.voltsPerCode, (code - 130) * 8e-3 - 5e-2, 1e-12);
    }
    for (double n : {0.0, 500.0, 999.0}) {
        // For n = 0: 2e-6 + 1e-6 x (0 - 500) = -4.98e-4 s. So firstPointSeconds is -4.98e-4 and
        // secondsPerPoint is 1e-6.
        EXPECT_NEAR(s.firstPointSeconds + n * s.secondsPerPoint, 2e-6 + 1e-6 * (n - 500), 1e-15);
    }
    EXPECT_EQ(s.points, 1000u);
    // 25 codes a division about code 128; the record over 10 divisions.
    EXPECT_NEAR(s.voltsPerDivision, 0.2, 1e-12);
    // Code 128 gives (128 - 130) x 0.008 - 0.05 = -0.066 V.
    EXPECT_NEAR(s.centreVolts, (128 - 130) * 8e-3 - 5e-2, 1e-12);
    // 1000 points x 1e-6 s spread over 10 divisions gives 1e-4 s per division.
    EXPECT_NEAR(s.secondsPerDivision, 1e-4, 1e-15);
}

TEST(Tds300Scale, WithoutXZeroTheTimeCountsFromTheTrigger) {
    // Fifteen positional fields, with XINCR followed straight by PT_OFF. The missing XZERO is
    // taken as 0, so the first point is at 1e-6 x (0 - 500) = -500e-6 s.
    const std::string without =
        "1;8;BIN;RP;MSB;\"Ch1\";1000;Y;\"s\";1.0E-6;500;\"V\";8.0E-3;128;0\n";
    InstrumentScale s;
    std::string reason;
    ASSERT_TRUE(Parse(without, s, reason)) << reason;
    EXPECT_NEAR(s.firstPointSeconds, -500e-6, 1e-15);
}

// One preamble the parser must refuse. `reason` only has to appear somewhere within the refusal
// text.
struct RefusedCase {
    const char* name;
    std::string reply;
    const char* reason;  // a part of it
};

// The headers-on preamble with one field's text in place of another's.
std::string With(const std::string& field, const std::string& replacement) {
    std::string reply = kHeadersOn;
    const size_t at = reply.find(field);
    // If `field` is not found, the preamble comes back whole. A mistyped field then makes that
    // case parse, and its EXPECT_FALSE fails instead of passing unnoticed.
    return at == std::string::npos ? reply : reply.replace(at, field.size(), replacement);
}

// In "a scale beyond the doubles", YMULT and YOFF are both the finite 1E300. Their product, 1E600,
// needed for the volts at code zero, is beyond a double. "YMULT infinite" instead overflows while
// its one number is being read.
TEST(Tds300Scale, PreamblesThatGiveNoScaleAreRefusedWithTheirReason) {
    const RefusedCase cases[] = {
        {"nothing", "", "empty"},
        {"a line end only", "\r\n", "empty"},
        {"too few fields without headers", "1;8;BIN;RP;MSB;\"Ch1\";1000;Y\n", "8 fields"},
        {"a field too many without headers", std::string(kHeadersOff).replace(0, 1, "1;1"),
         "17 fields"},
        {"no YMULT", With("YMULT 8.0E-3;", ""), "no YMULT"},
        {"YMULT not a number", With("YMULT 8.0E-3", "YMULT eight"), "YMULT is \"eight\""},
        {"YMULT with more after it", With("YMULT 8.0E-3", "YMULT 8.0E-3x"), "not a number"},
        {"YMULT without its value", With("YMULT 8.0E-3", "YMULT"), "YMULT"},
        {"YMULT infinite", With("YMULT 8.0E-3", "YMULT 1E999"), "not a number"},
        {"YMULT 0: an unknown scale", With("YMULT 8.0E-3", "YMULT 0"), "YMULT is 0"},
        {"XINCR 0", With("XINCR 1.0E-6", "XINCR 0"), "XINCR is 0"},
        {"XINCR negative", With("XINCR 1.0E-6", "XINCR -1E-6"), "XINCR"},
        {"two bytes a point", With("BYT_NR 1", "BYT_NR 2"), "not the unsigned bytes"},
        {"ASCII", With("ENCDG BIN", "ENCDG ASC"), "not the unsigned bytes"},
        {"signed", With("BN_FMT RP", "BN_FMT RI"), "not the unsigned bytes"},
        {"min/max pairs", With("PT_FMT Y", "PT_FMT ENV"), "min/max"},
        {"volts squared", With("YUNIT \"Volts\"", "YUNIT \"VV\""), "not volts"},
        {"hertz", With("XUNIT \"s\"", "XUNIT \"Hz\""), "not volts"},
        {"NR_PT negative", With("NR_PT 1000", "NR_PT -1"), "NR_PT"},
        {"NR_PT a fraction", With("NR_PT 1000", "NR_PT 2.5"), "NR_PT"},
        {"a quote left open", With("\"s\";", "\"s;"), "no "},
        {"a scale beyond the doubles",
         std::string(kHeadersOff)
             .replace(std::string(kHeadersOff).find("8.0E-3;1.3E+2"), 13, "1E300;1E300"),
         "out of range"},
    };
    for (const RefusedCase& c : cases) {
        InstrumentScale scale;
        std::string reason;
        EXPECT_FALSE(Parse(c.reply, scale, reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        // Every refusal reason must be a single line with no line feed inside it.
        EXPECT_EQ(reason.find('\n'), std::string::npos) << c.name;
    }
}

TEST(Tds300Scale, EveryPrefixOfAPreambleIsReadWithinItsBytes) {
    for (const std::string& reply : {std::string(kHeadersOn), std::string(kHeadersOff)}) {
        // A scale only once every field is there: the last one, YZERO, cut
        // after a digit is a shorter number still.
        const size_t lastField = reply.rfind(';') + 1;
        // Counts the prefixes that parse, to check below that both the full reply and the reply
        // without its line end are taken.
        size_t taken = 0;
        // Runs from the empty prefix up to the whole reply. Each prefix sits in its own
        // FencedBytes, so every length ends right at a fence.
        for (size_t keep = 0; keep <= reply.size(); ++keep) {
            InstrumentScale scale;
            std::string reason;
            if (Parse(reply.substr(0, keep), scale, reason)) {
                // The last field starts at lastField. With headers on, "YZERO " takes 6 bytes
                // first. An accepted prefix must hold at least the first byte of YZERO's value
                // with headers, and the first two bytes without them (e.g. "-5").
                EXPECT_GT(keep, lastField + (reply[lastField] == 'Y' ? 6 : 1)) << reply;
                ++taken;
            }
        }
        EXPECT_GE(taken, 2u) << reply;  // with its line end and without
    }
}

TEST(Tds300Scale, TheSimulatedInstrumentSaysItsScaleWithAndWithoutHeaders) {
    zsim::Tds300 scope("TDS 320");
    zsim::ChannelScale set;
    set.voltsPerDivision = 0.05;
    set.offset = 0.12;
    set.secondsPerDivision = 2e-3;
    // Sets 0.05 V/div, offset 0.12 and 2 ms/div on MATH1. Reading the scale back must give these
    // same settings in both header modes.
    ASSERT_TRUE(scope.SetScale("MATH1", set));
    for (const char* header : {"HEADER ON", "HEADER OFF"}) {
        scope.Receive(std::string(header) +
                      ";:DATA:SOURCE MATH1;:DATA:ENCDG RPBINARY;WIDTH 1;START 1;STOP 1000;"
                      ":WFMPRE?");
        // Exactly one reply must be queued. It is cleared so that the next header mode parses only
        // its own reply.
        ASSERT_EQ(scope.Outbox().size(), 1u) << header;
        const std::string reply = scope.Outbox().front();
        scope.Outbox().clear();
        InstrumentScale s;
        std::string reason;
        ASSERT_TRUE(Parse(reply, s, reason)) << header << ": " << reason << "\n" << reply;
        EXPECT_NEAR(s.voltsPerDivision, 0.05, 1e-9) << header;
        // The scale has 25 codes a division, so 0.05 / 25 = 0.002 V per code.
        EXPECT_NEAR(s.voltsPerCode, 0.05 / 25, 1e-12) << header;
        EXPECT_NEAR(s.centreVolts, -0.12, 1e-9) << header;
        EXPECT_NEAR(s.secondsPerDivision, 2e-3, 1e-12) << header;
        // 1000 points over 10 divisions of 2e-3 s is a 2e-2 s record, and half of it is -1e-2 s.
        EXPECT_NEAR(s.firstPointSeconds, -1e-2, 1e-12) << header;  // the trigger in the middle
        EXPECT_EQ(s.points, 1000u) << header;
    }
}

TEST(Tds300Scale, SamplesAreSixteenTimesACodeOfTheirPoint) {
    struct Case {
        const char* name;
        uint32_t points;
        size_t index;
        uint16_t value;
        bool holds;
    };
    // 16 x 200 gives code 200, and 4080 is code 255. 17 is not a multiple of 16 and 4096 would be
    // code 256, so both are refused. Index 1000 is refused against a 1000-point record, and index
    // 500 against NR_PT 500. A point that holds covers only its own index.
    const Case cases[] = {
        {"a code", 1000, 7, 16 * 200, true},         {"the top code", 1000, 999, 4080, true},
        {"no multiple of 16", 1000, 7, 17, false},   {"above the codes", 1000, 7, 4096, false},
        {"beyond the record", 1000, 1000, 0, false}, {"beyond NR_PT", 500, 500, 0, false},
    };
    for (const Case& c : cases) {
        InstrumentScale scale;
        scale.points = c.points;
        SamplePoints p;
        EXPECT_EQ(zvds::tds300::SampleOfPoints(scale, c.index, c.value, p), c.holds) << c.name;
        if (c.holds) {
            EXPECT_EQ(p.code, c.value / 16) << c.name;
            EXPECT_EQ(p.first, c.index) << c.name;
            EXPECT_EQ(p.last, c.index) << c.name;
        }
    }
}

}  // namespace
