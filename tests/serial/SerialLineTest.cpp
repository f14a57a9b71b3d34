// The simulator's serial line: commands reach the model at LF, replies leave
// with the line's own ends, binary blocks are followed by the terminator the
// instrument sends.
#include "SerialLine.h"

#include <gtest/gtest.h>

#include <memory>

#include "FamilyProfile.h"
#include "ScriptedInstrument.h"

namespace {

using zsim::SerialLine;
using zsim::Terminator;

// Every family's block is checked with each of these three line ends.
const Terminator kTerminators[] = {Terminator::Lf, Terminator::CrLf, Terminator::None};

// With no terminator the line adds nothing, so everything ToController returns counts as the
// block.
std::string LineEnd(Terminator terminator) {
    return terminator == Terminator::Lf ? "\n" : terminator == Terminator::CrLf ? "\r\n" : "";
}

TEST(SerialLineTest, EveryBlockIsFollowedByTheInstrumentsTerminatorOnly) {
    for (const ztest::FamilyProfile* family : ztest::Profiles()) {
        const ztest::SerialBlock& c = family->serialBlock;
        for (Terminator terminator : kTerminators) {
            SCOPED_TRACE(std::string(family->shortName) + ", " + zsim::TerminatorName(terminator));
            SerialLine line(c.make(), terminator);
            line.FromController(c.request, strlen(c.request));
            const std::string out = line.ToController();
            const std::string end = LineEnd(terminator);
            // At least one byte more than the line end is required, so block[0] below can be read.
            ASSERT_GE(out.size(), end.size() + 1);
            EXPECT_EQ(out.substr(out.size() - end.size()), end);
            const std::string block = out.substr(0, out.size() - end.size());
            if (c.size != 0) {
                EXPECT_EQ(block.size(), c.size);
            }
            // A block that starts with '#' carries its own length. For "#41024" followed by 1024
            // bytes, digits is 4, and stoul("1024") must equal the block size minus 2 minus 4.
            if (block[0] == '#') {
                // A definite-length block: its header gives exactly what follows.
                const size_t digits = static_cast<size_t>(block[1] - '0');
                EXPECT_EQ(std::stoul(block.substr(2, digits)), block.size() - 2 - digits);
            }
            // The reply is handed out once, so a second call finds nothing left.
            EXPECT_EQ(line.ToController(), "");  // taken once
        }
    }
}

// With Lf or CrLf the model's own ending is replaced by the line's. With None the reply still ends
// in one LF, even an empty reply.
TEST(SerialLineTest, TextRepliesEndWithTheLinesEndWhateverTheModelSends) {
    const struct {
        std::string reply;
        Terminator terminator;
        std::string expected;
    } cases[] = {
        {"ON\n", Terminator::Lf, "ON\n"},     {"ON", Terminator::Lf, "ON\n"},
        {"ON\n", Terminator::CrLf, "ON\r\n"}, {"ON\r\n", Terminator::CrLf, "ON\r\n"},
        {"ON\n", Terminator::None, "ON\n"},   {"", Terminator::None, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply + "/" + zsim::TerminatorName(c.terminator));
        auto scripted = std::make_shared<zsim::ScriptedInstrument>();
        scripted->On("PAU?", c.reply);
        SerialLine line(scripted, c.terminator);
        // The length of 5 includes the LF, which is what makes the line pass the command to the
        // model.
        line.FromController("PAU?\n", 5);
        EXPECT_EQ(line.ToController(), c.expected);
    }
}

// "*ID" has no LF, so it is held back. The next chunk completes "*IDN?\n", passes "A\n" as a
// second command, and keeps "B" waiting. Only the scripted reply comes out.
TEST(SerialLineTest, ACommandReachesTheInstrumentOnlyAtItsLineFeed) {
    auto scripted = std::make_shared<zsim::ScriptedInstrument>();
    scripted->On("*IDN?", "X,Y\n");
    SerialLine line(scripted, Terminator::Lf);
    line.FromController("*ID", 3);
    EXPECT_TRUE(scripted->Received().empty());
    EXPECT_EQ(line.ToController(), "");
    line.FromController("N?\nA\nB", 6);
    ASSERT_EQ(scripted->Received().size(), 2u);
    EXPECT_EQ(scripted->Received()[0], "*IDN?\n");
    EXPECT_EQ(scripted->Received()[1], "A\n");
    EXPECT_EQ(line.ToController(), "X,Y\n");
}

// Feeds in all 256 byte values. The length must be unchanged and every byte must come out
// different from the byte sent.
TEST(SerialLineTest, GarbledBytesDifferFromEverySentByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
    }
    const std::string garbled = zsim::GarbledByRate(all);
    ASSERT_EQ(garbled.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_NE(garbled[i], all[i]);
    }
}

}  // namespace
