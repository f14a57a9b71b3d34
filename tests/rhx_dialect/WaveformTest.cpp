// ZVDS_ReadWaveform of both families: the dialogue, the conversion, the
// storage-mode check and every failure, with the instrument's pause state
// read back from the simulated instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "FaultArming.h"
#include "RhxFixture.h"

namespace rhxtest {
namespace {

using Names = std::vector<std::string>;

using ztest::kUntouched;

// Adds a one-record host buffer filled with kUntouched for each test, so any write by the plug-in
// is visible.
class WaveformTest : public RhxTest {
protected:
    WaveformTest() { std::fill(std::begin(samples_), std::end(samples_), kUntouched); }

    // Reads through handle_, so OpenScope must come first.
    int32_t Read(const char* channel) { return P().ReadWaveform(handle_, channel, samples_, 0); }
    bool Untouched() const {
        return std::all_of(std::begin(samples_), std::end(samples_),
                           [](uint16_t s) { return s == kUntouched; });
    }

    // Exactly 1024 samples, with no slack past the end.
    uint16_t samples_[1024];
};

// Position of the first transcript line equal to `line`, or -1.
int IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
}

// RHX4402 sends PAU ON whether or not it was paused, and PAU OFF only when it was running before;
// the coding and range settings remain afterwards.
TEST_F(WaveformTest, RhxPausesForTheTransferAndLiftsOnlyItsOwnPause) {
    struct {
        bool pausedBefore;
        Names commands;
        Names pauseCommands;
    } const cases[] = {
        {true,
         {"MOD?", "PAU?", "WAV COD WOR", "WAV STA DIS", "WAV END DIS", "PAU ON", "WAV OUT CH1"},
         {"PAU ON"}},
        {false,
         {"MOD?", "PAU?", "WAV COD WOR", "WAV STA DIS", "WAV END DIS", "PAU ON", "WAV OUT CH1",
          "PAU OFF"},
         {"PAU ON", "PAU OFF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pausedBefore ? "paused before" : "running before");
        // A fresh instrument each pass, so pause commands and transcript start empty.
        Place(Family::Rhx4402);
        scope_->SetPaused(c.pausedBefore);
        OpenScope();
        ASSERT_EQ(Read("CH1"), 0);
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_EQ(scope_->Paused(), c.pausedBefore);
        EXPECT_EQ(scope_->PauseCommands(), c.pauseCommands);
        // The transfer settings stay in force.
        EXPECT_EQ(scope_->State().coding, "WOR");
        EXPECT_EQ(scope_->State().start, "DIS");
        EXPECT_EQ(scope_->State().end, "DIS");
        const auto lines = ztest::Dialogue(zsim::Transcript());
        // The block is read as 2048 bytes, 1024 two-byte words.
        const int block = IndexOf(lines, "viRead 2048");
        ASSERT_GE(block, 0);
        if (!c.pausedBefore) {
            // PAU OFF comes only after the block read, so the instrument resumes once the transfer
            // is done.
            EXPECT_GT(IndexOf(lines, "viWrite \"PAU OFF\""), block);
        }
        // handle_ is zeroed after Close so neither the next pass nor TearDown closes it again.
        P().Close(handle_);
        handle_ = 0;
    }
}

// Words go out high byte first and are stored unchanged: 0x1234 is kept as 4660, and the whole
// record must match word for word.
TEST_F(WaveformTest, RhxWordsArriveBigEndianAndAreStoredBitForBit) {
    Place(Family::Rhx4402);
    std::vector<uint16_t> words(1024);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<uint16_t>(0x0A0D + 3 * i);  // line feeds inside the block
    }
    words[0] = 0x1234;
    words[1] = 0xFFFE;
    words[2] = 0x8000;
    words[1023] = 0x00FF;
    ASSERT_TRUE(scope_->SetRecord("REF4", std::vector<int32_t>(words.begin(), words.end())));
    OpenScope();
    ASSERT_EQ(Read("REF4"), 0);
    EXPECT_EQ(samples_[0], 4660);
    EXPECT_EQ(samples_[1], 0xFFFE);
    EXPECT_EQ(samples_[2], 0x8000);
    EXPECT_EQ(samples_[1023], 0x00FF);
    EXPECT_EQ(std::vector<uint16_t>(std::begin(samples_), std::end(samples_)), words);
    // Index 6 follows MOD?, PAU?, the three WAV settings and PAU ON.
    EXPECT_EQ(Commands()[6], "WAV OUT REF4");
}

TEST_F(WaveformTest, ChannelNameIsSentUnchecked) {
    Place(Family::Rhx4402);
    // A reply for an unknown name, 2048 bytes of 0x01, gives words of 0x0101, i.e. 257.
    scope_->SetRecordReply("XYZ", std::string(2048, '\x01'));
    OpenScope();
    ASSERT_EQ(Read("XYZ"), 0);
    EXPECT_EQ(Commands()[6], "WAV OUT XYZ");
    EXPECT_EQ(samples_[500], 0x0101);
}

// RVT8800 asks no pause and sends no pause command, sets start, end and coding in that order, and
// leaves the pause state as it was; its dialogue ends with the attribute set back to 1 after the
// block.
TEST_F(WaveformTest, RvtDialogueHasNoPauseAndLeavesThePauseStateAlone) {
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        Place(Family::Rvt8800);
        scope_->SetPaused(paused);
        OpenScope();
        ASSERT_EQ(Read("MEM1"), 0);
        EXPECT_EQ(Commands(),
                  (Names{"MOD?", "WAV STA 0", "WAV END 7", "WAV COD BYT", "WAV OUT MEM1"}));
        EXPECT_EQ(scope_->Paused(), paused);
        EXPECT_TRUE(scope_->PauseCommands().empty());
        EXPECT_EQ(scope_->State().coding, "BYT");
        EXPECT_EQ(scope_->State().start, "0");
        EXPECT_EQ(scope_->State().end, "7");
        EXPECT_EQ(ztest::Dialogue(zsim::Transcript()).back(), "viSetAttribute 0x3FFF0038=1");
        P().Close(handle_);
        handle_ = 0;
    }
}

// Each sample is the sum of four consecutive bytes times 4, over 4096 bytes: 1+2+3+4 gives 40,
// four 255s give 4080, four 128s 2048, the filler of 5s gives 20 x 4 = 80 and the last group
// 10+20+30+40 gives 400.
TEST_F(WaveformTest, RvtSumsEachGroupOfFourTimesFour) {
    Place(Family::Rvt8800);
    std::vector<uint8_t> bytes(4096, 5);
    const uint8_t groups[][4] = {
        {1, 2, 3, 4}, {255, 255, 255, 255}, {128, 128, 128, 128}, {0, 0, 0, 0}, {10, 0, 0, 0}};
    for (size_t g = 0; g < 5; ++g) {
        std::copy(groups[g], groups[g] + 4, bytes.begin() + 4 * g);
    }
    const uint8_t last[4] = {10, 20, 30, 40};
    std::copy(last, last + 4, bytes.end() - 4);
    ASSERT_TRUE(scope_->SetRecord("CH2", std::vector<int32_t>(bytes.begin(), bytes.end())));
    OpenScope();
    ASSERT_EQ(Read("CH2"), 0);
    EXPECT_EQ(samples_[0], 40);
    EXPECT_EQ(samples_[1], 4080);
    EXPECT_EQ(samples_[2], 2048);
    EXPECT_EQ(samples_[3], 0);
    EXPECT_EQ(samples_[4], 40);  // byte 16 ('\n') alone
    EXPECT_EQ(samples_[5], 80);
    EXPECT_EQ(samples_[1022], 80);
    EXPECT_EQ(samples_[1023], 400);
}

// Outside STORAGE mode both families stop with 1301 after MOD? alone, whatever the pause state,
// with the buffer untouched and the session open; lower-case "storage" and an empty mode count as
// outside.
TEST_F(WaveformTest, NotInStorageModeIs1301BeforeAnythingElse) {
    struct {
        Family family;
        const char* mode;
        bool paused;
    } const cases[] = {
        {Family::Rhx4402, "ROLL", false},    {Family::Rhx4402, "ROLL", true},
        {Family::Rhx4402, "storage", false}, {Family::Rvt8800, "ROLL", false},
        {Family::Rvt8800, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(FamilyName(c.family)) + " mode '" + c.mode + "'");
        Place(c.family);
        scope_->SetMode(c.mode);
        scope_->SetPaused(c.paused);
        OpenScope();
        // Refilled so each pass checks its own read alone.
        std::fill(std::begin(samples_), std::end(samples_), kUntouched);
        EXPECT_EQ(Read("CH1"), 1301);
        EXPECT_EQ(Commands(), Names{"MOD?"});
        EXPECT_TRUE(Untouched());
        EXPECT_EQ(scope_->Paused(), c.paused);
        EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(handle_)));
        P().Close(handle_);
        handle_ = 0;
    }
}

// One failing step of a read, the pause state before it, and the result, last command, pause state
// and buffer state expected after it.
struct FailureCase {
    const char* name;
    Family family;
    bool pausedBefore;
    zsim::Fault fault;
    int32_t result;
    const char* lastCommand;  // nothing is sent after it
    bool pausedAfter;
    bool bufferWritten;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Commands includes failed writes, so lastCommand is the faulted command itself. On RHX a fault up
// to PAU ON leaves a running instrument running and one from the request on leaves it paused; RVT
// never changes the pause state. Write faults give 1230, failed replies 1231, a short or empty
// block 1236, and only a failed PAU OFF leaves the buffer written.
const FailureCase kFailureCases[] = {
    {"Rhx_ModeWrite", Family::Rhx4402, false, ztest::WriteFault("MOD?"), 1230, "MOD?", false,
     false},
    {"Rhx_ModeReply", Family::Rhx4402, false, ztest::ReplyFault("MOD?", zsim::FaultKind::Status),
     1231, "MOD?", false, false},
    {"Rhx_PauseReply", Family::Rhx4402, false, ztest::ReplyFault("PAU?", zsim::FaultKind::Status),
     1231, "PAU?", false, false},
    {"Rhx_CodingWrite", Family::Rhx4402, false, ztest::WriteFault("WAV COD WOR"), 1230,
     "WAV COD WOR", false, false},
    {"Rhx_EndWrite", Family::Rhx4402, false, ztest::WriteFault("WAV END DIS"), 1230, "WAV END DIS",
     false, false},
    // A "PAU ON" that never arrived leaves the instrument running.
    {"Rhx_PauseOnWrite", Family::Rhx4402, false, ztest::WriteFault("PAU ON"), 1230, "PAU ON", false,
     false},
    {"Rhx_RequestWrite", Family::Rhx4402, false, ztest::WriteFault("WAV OUT"), 1230, "WAV OUT CH1",
     true, false},
    {"Rhx_BlockTimesOut", Family::Rhx4402, false,
     ztest::ReplyFault("WAV OUT", zsim::FaultKind::Status), 1231, "WAV OUT CH1", true, false},
    {"Rhx_BlockShortByOne", Family::Rhx4402, false,
     ztest::ReplyFault("WAV OUT", zsim::FaultKind::Short, 2047), 1236, "WAV OUT CH1", true, false},
    {"Rhx_BlockHalf", Family::Rhx4402, false,
     ztest::ReplyFault("WAV OUT", zsim::FaultKind::Short, 1024), 1236, "WAV OUT CH1", true, false},
    {"Rhx_BlockEmpty", Family::Rhx4402, false,
     ztest::ReplyFault("WAV OUT", zsim::FaultKind::Short, 0), 1236, "WAV OUT CH1", true, false},
    {"Rhx_PausedBefore_BlockTimesOut", Family::Rhx4402, true,
     ztest::ReplyFault("WAV OUT", zsim::FaultKind::Status), 1231, "WAV OUT CH1", true, false},
    {"Rhx_PausedBefore_BlockShort", Family::Rhx4402, true,
     ztest::ReplyFault("WAV OUT", zsim::FaultKind::Short, 100), 1236, "WAV OUT CH1", true, false},
    // After the conversion: the waveform is delivered though the call fails.
    {"Rhx_PauseOffWrite", Family::Rhx4402, false, ztest::WriteFault("PAU OFF"), 1230, "PAU OFF",
     true, true},
    {"Rvt_ModeReply", Family::Rvt8800, false, ztest::ReplyFault("MOD?", zsim::FaultKind::Status),
     1231, "MOD?", false, false},
    {"Rvt_StartWrite", Family::Rvt8800, false, ztest::WriteFault("WAV STA 0"), 1230, "WAV STA 0",
     false, false},
    {"Rvt_CodingWrite", Family::Rvt8800, true, ztest::WriteFault("WAV COD BYT"), 1230,
     "WAV COD BYT", true, false},
    {"Rvt_RequestWrite", Family::Rvt8800, false, ztest::WriteFault("WAV OUT"), 1230, "WAV OUT CH1",
     false, false},
    {"Rvt_BlockTimesOut", Family::Rvt8800, false,
     ztest::ReplyFault("WAV OUT", zsim::FaultKind::Status), 1231, "WAV OUT CH1", false, false},
    {"Rvt_BlockShortByOne", Family::Rvt8800, false,
     ztest::ReplyFault("WAV OUT", zsim::FaultKind::Short, 4095), 1236, "WAV OUT CH1", false, false},
    {"Rvt_BlockOfRhxSize", Family::Rvt8800, true,
     ztest::ReplyFault("WAV OUT", zsim::FaultKind::Short, 2048), 1236, "WAV OUT CH1", true, false},
    {"Rvt_BlockEmpty", Family::Rvt8800, false,
     ztest::ReplyFault("WAV OUT", zsim::FaultKind::Short, 0), 1236, "WAV OUT CH1", false, false},
};

class WaveformFailureTest : public WaveformTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WaveformFailureTest, StopsAtTheFailingStep) {
    const FailureCase& c = GetParam();
    Place(c.family);
    scope_->SetPaused(c.pausedBefore);
    OpenScope();
    // Armed after OpenScope, so only the read is affected.
    zsim::ArmFault(c.fault);
    EXPECT_EQ(Read("CH1"), c.result);
    const Names commands = Commands();
    // Asserted so back() is never taken from an empty list.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), c.lastCommand);
    EXPECT_EQ(scope_->Paused(), c.pausedAfter);
    if (c.bufferWritten) {
        EXPECT_EQ(samples_[1], 64);  // the instrument's ramp
    } else {
        EXPECT_TRUE(Untouched());
    }
    EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(handle_)));
}

INSTANTIATE_TEST_SUITE_P(Steps, WaveformFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each family through Open, Enumerate, one read per channel offered and Close, with only the
// listed channels on; sample 1 is checked against each family's expected value.
TEST_F(WaveformTest, FullSessionAgainstEachInstrument) {
    struct {
        Family family;
        Names on;
        uint16_t sample1;  // of the instrument's ramp
    } const cases[] = {{Family::Rhx4402, {"CH1", "REF2"}, 64}, {Family::Rvt8800, {"MEM2"}, 4 * 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(FamilyName(c.family));
        Place(c.family);
        scope_->SetAllChannels(false);
        for (const std::string& name : c.on) {
            scope_->SetChannelOn(name, true);
        }
        ASSERT_EQ(P().Open("DEV7", &handle_), 0);
        std::vector<zhost::ChannelInfo> channels;
        ASSERT_EQ(P().Enumerate(handle_, channels), 0);
        ASSERT_EQ(channels.size(), c.on.size());
        for (const zhost::ChannelInfo& channel : channels) {
            // Refilled for each channel so a read that writes nothing cannot pass on an earlier
            // channel's samples.
            std::fill(std::begin(samples_), std::end(samples_), kUntouched);
            ASSERT_EQ(Read(channel.name.c_str()), 0) << channel.name;
            EXPECT_EQ(samples_[1], c.sample1);
        }
        // The instrument is running at the end of the session.
        EXPECT_FALSE(scope_->Paused());
        EXPECT_EQ(P().Close(handle_), 0);
        // Unlike a refused Open, Close ends the session.
        EXPECT_FALSE(zsim::IsOpen(static_cast<ViSession>(handle_)));
        handle_ = 0;
    }
}

// Both plug-ins give these same texts; code 1304 has none.
TEST_F(WaveformTest, MessagesOfTheDialect) {
    for (Family family : {Family::Rhx4402, Family::Rvt8800}) {
        EXPECT_EQ(PluginOf(family).Text(1236, "DEV1"),
                  "Error interpreting instrument response in device DEV1.");
        EXPECT_EQ(PluginOf(family).Text(1301, "DEV1"), "Not in STORAGE mode in device DEV1.");
        EXPECT_EQ(PluginOf(family).Text(1304, "DEV1"), "");
    }
}

}  // namespace
}  // namespace rhxtest
