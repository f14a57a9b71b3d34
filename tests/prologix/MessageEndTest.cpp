// Where a reply through the adapter ends: the end byte after EOI, told from
// the same byte inside the data by the reply's shape and by what follows it.
#include <gtest/gtest.h>

#include <string>

#include "MessageEnd.h"

namespace {

using zprologix::MessageEnd;

constexpr char kEnd = 4;

struct Case {
    const char* why;
    std::string arrived;  // as it came, end byte included
    // The message's length when the end is told without waiting; -1 when
    // the last byte is left to a quiet gap (Unsure); -2 when more must come.
    long end;
};

std::string Bytes(std::initializer_list<std::string> parts) {
    std::string all;
    for (const std::string& p : parts) {
        all += p;
    }
    return all;
}

// Classifies every byte of `arrived` as one arrival: the first End, or what the last byte is.
long Judge(const std::string& arrived) {
    MessageEnd end(kEnd);
    for (size_t i = 0; i < arrived.size(); ++i) {
        const auto verdict = end.Take(static_cast<uint8_t>(arrived[i]), i + 1 < arrived.size());
        if (verdict == MessageEnd::Verdict::End) {
            return static_cast<long>(i);
        }
        if (verdict == MessageEnd::Verdict::Unsure) {
            return -1;
        }
    }
    return -2;
}

const Case kCases[] = {
    {"text ends with LF and END", Bytes({"TEKTRONIX,TDS 320\n", {kEnd}}), 18},
    {"CR LF before END", Bytes({"STORAGE\r\n", {kEnd}}), 9},
    {"a block after a response header, its LF",
     Bytes({"C1:WF ALL,#15", {10, 13, 27, 43, kEnd}, "\n", {kEnd}}), 19},
    {"a block with nothing after it", Bytes({"#3004", {kEnd, kEnd, 10, kEnd}, {kEnd}}), 9},
    {"the end byte inside a block is data, also as the last arrived", Bytes({"#16ab", {kEnd}}), -2},
    {"a zero-length block", Bytes({"#10", {kEnd}}), 3},
    {"text without a line end: only quiet tells", Bytes({"1.25", {kEnd}}), -1},
    {"binary of unknown length", Bytes({{char(0x80), char(0x81), 10}, {kEnd}}), -1},
    {"an end byte followed by more is data (and no text)", Bytes({"ab\n", {kEnd}, "c\n", {kEnd}}),
     -1},
    {"binary: the end byte followed by more is data",
     Bytes({{char(0x90), kEnd, char(0x91)}, {kEnd}}), -1},
    {"'#' in text that is no block", Bytes({"Rank #3 of 5\n", {kEnd}}), 13},
    {"an indefinite block (#0) is binary", Bytes({"#0abc\n", {kEnd}}), -1},
    {"nothing but the end byte", std::string(1, kEnd), -1},
    {"a block's length digits cut short", Bytes({"#3", {kEnd}}), -1},
    {"two blocks in one response", Bytes({"#12ab;#11c\n", {kEnd}}), 11},
};

TEST(MessageEndTest, TellsTheEndWhereTheShapeAllows) {
    for (const Case& c : kCases) {
        EXPECT_EQ(Judge(c.arrived), c.end) << c.why;
    }
}

TEST(MessageEndTest, AnUnsureEndByteIsDataWhenMoreComes) {
    // "1.25" + end byte, then more: the byte was data after all.
    MessageEnd end(kEnd);
    for (char c : std::string("1.25")) {
        ASSERT_EQ(end.Take(static_cast<uint8_t>(c), false), MessageEnd::Verdict::Data);
    }
    ASSERT_EQ(end.Take(kEnd, false), MessageEnd::Verdict::Unsure);
    EXPECT_EQ(end.Take(kEnd, true), MessageEnd::Verdict::Data);
    EXPECT_EQ(end.Take('\n', true), MessageEnd::Verdict::Data);
    EXPECT_EQ(end.Take(kEnd, false), MessageEnd::Verdict::Unsure);  // now binary
    EXPECT_TRUE(end.Unbounded());
    end.Conclude();
    EXPECT_TRUE(end.Ended());
}

TEST(MessageEndTest, ABlockIsCountedAcrossArrivals) {
    // 300 bytes of nothing but end bytes, arriving one at a time.
    MessageEnd end(kEnd);
    const std::string header = "#3300";
    for (char c : header) {
        ASSERT_EQ(end.Take(static_cast<uint8_t>(c), false), MessageEnd::Verdict::Data);
    }
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(end.Take(kEnd, false), MessageEnd::Verdict::Data) << "byte " << i;
    }
    EXPECT_EQ(end.Take(kEnd, false), MessageEnd::Verdict::End);
}

}  // namespace
