// The simulator's serial line: commands reach the model at LF, replies leave
// with the line's own ends, binary blocks are followed by the terminator the
// instrument sends.
#include "SerialLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ScriptedInstrument.h"
#include "models/LeCroy93xx.h"
#include "models/Rhx6000.h"
#include "models/RhxInstruments.h"
#include "models/Tds300.h"

namespace {

using zsim::SerialLine;
using zsim::Terminator;

struct BlockCase {
    const char* family;
    std::function<std::shared_ptr<zsim::Instrument>()> make;
    const char* request;  // the commands that make the model send its block
    size_t blockSize;     // the block's bytes, header included
};

const BlockCase kBlockCases[] = {
    {"lc9350", [] { return std::make_shared<zsim::LeCroy93xx>(); },
     "CHDR OFF\nWFSU SP,4,NP,12288,FP,0,SN,0\nC1:WAVEFORM?\n", 0},
    {"tds300", [] { return std::make_shared<zsim::Tds300>(); },
     "HEADER OFF\nDATA:ENCDG RPBINARY;WIDTH 1\nCURVE?\n", 2 + 4 + 1000},
    {"rhx4402", [] { return std::make_shared<zsim::Rhx4402Instrument>(); }, "WAV OUT CH1\n", 2048},
    {"rhx6000", [] { return std::make_shared<zsim::Rhx6000>(); }, "WAV OUT CH1\n", 1024},
    {"rvt8800", [] { return std::make_shared<zsim::Rvt8800Instrument>(); }, "WAV OUT CH1\n", 4096},
};

const Terminator kTerminators[] = {Terminator::Lf, Terminator::CrLf, Terminator::None};

std::string LineEnd(Terminator terminator) {
    return terminator == Terminator::Lf ? "\n" : terminator == Terminator::CrLf ? "\r\n" : "";
}

TEST(SerialLineTest, EveryBlockIsFollowedByTheInstrumentsTerminatorOnly) {
    for (const BlockCase& c : kBlockCases) {
        for (Terminator terminator : kTerminators) {
            SCOPED_TRACE(std::string(c.family) + ", " + zsim::TerminatorName(terminator));
            SerialLine line(c.make(), terminator);
            line.FromController(c.request, strlen(c.request));
            const std::string out = line.ToController();
            const std::string end = LineEnd(terminator);
            ASSERT_GE(out.size(), end.size() + 1);
            EXPECT_EQ(out.substr(out.size() - end.size()), end);
            const std::string block = out.substr(0, out.size() - end.size());
            if (c.blockSize != 0) {
                EXPECT_EQ(block.size(), c.blockSize);
            }
            if (block[0] == '#') {
                // A definite-length block: its header gives exactly what follows.
                const size_t digits = static_cast<size_t>(block[1] - '0');
                EXPECT_EQ(std::stoul(block.substr(2, digits)), block.size() - 2 - digits);
            }
            EXPECT_EQ(line.ToController(), "");  // taken once
        }
    }
}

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
        line.FromController("PAU?\n", 5);
        EXPECT_EQ(line.ToController(), c.expected);
    }
}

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

TEST(SerialLineTest, RepliesOfSeveralCommandsStayInOrder) {
    auto rhx = std::make_shared<zsim::Rhx6000>();
    SerialLine line(rhx, Terminator::None);
    const std::string request = "MOD?\nWAV OUT CH1\nPAUSE?\n";
    line.FromController(request.data(), request.size());
    const std::string out = line.ToController();
    ASSERT_EQ(out.size(), 8 + 1024 + 4);
    EXPECT_EQ(out.substr(0, 8), "STORAGE\n");
    EXPECT_EQ(out.substr(8 + 1024), "OFF\n");
}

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
