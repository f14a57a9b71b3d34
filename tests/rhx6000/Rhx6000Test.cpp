// dso_rhx6000 through its exports, against the simulated RHX6000.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "FaultArming.h"
#include "InstrumentFixture.h"
#include "PluginLibrary.h"
#include "SimFixture.h"
#include "models/Rhx6000.h"

namespace {

using zhost::ChannelInfo;
using zsim::Call;
using zsim::Rhx6000;

// Length of every record of the simulated RHX6000, in one-byte points; the fixture buffer holds 16
// slots more.
constexpr size_t kPoints = 1024;
using ztest::kUntouched;

// Builds the channel list Enumerate is expected to deliver: the given inputs first, then REF1 to
// REF20, each of 1024 points; Names({"CH1"}) has 21 entries and Names({}) only the 20 references.
std::vector<ChannelInfo> Names(std::initializer_list<const char*> inputs) {
    std::vector<ChannelInfo> names;
    for (const char* input : inputs) {
        names.push_back({input, 1024});
    }
    for (int i = 1; i <= 20; ++i) {
        names.push_back({"REF" + std::to_string(i), 1024});
    }
    return names;
}

// Room beyond the record to see stray writes.
class Rhx6000Test : public ztest::InstrumentTest<Rhx6000Test, Rhx6000, kPoints + 16> {
public:
    // The plug-in is loaded once, on the first call, and shared by every test of this binary until
    // it exits.
    static zhost::PluginLibrary& P() {
        static zhost::PluginLibrary plugin(DSO_RHX6000_PATH);
        return plugin;
    }

protected:
    // Hands the resource and device names to the base fixture; handle_ and scope_ used by the
    // tests come from that base.
    Rhx6000Test() : InstrumentTest("GPIB0::7", "DEV7") {}
};

struct IdCase {
    const char* model;
    int32_t result;
};

class Rhx6000IdentifyTest : public Rhx6000Test, public ::testing::WithParamInterface<IdCase> {};

// Open must report 0 or 1223 from the MODEL? reply alone: that query is the last command sent, and
// Close still returns 0 afterwards.
TEST_P(Rhx6000IdentifyTest, ModelPrefixDecides) {
    scope_->SetIdentity(GetParam().model);
    int32_t handle = 0;
    EXPECT_EQ(P().Open("DEV7", &handle), GetParam().result);
    // Also a refused instrument has its session handed out and left open.
    EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(handle)));
    EXPECT_EQ(scope_->Commands().back(), "MODEL?");
    EXPECT_EQ(P().Close(handle), 0);
}

// Accepted replies begin with exactly "RHX6", whatever follows; lower case, a shorter text, an
// empty reply, a leading blank or another family's model give 1223.
INSTANTIATE_TEST_SUITE_P(Replies, Rhx6000IdentifyTest,
                         ::testing::Values(IdCase{"RHX6", 0}, IdCase{"RHX6104 V2.10\r", 0},
                                           IdCase{"RHX6 \t", 0}, IdCase{"rhx6104", 1223},
                                           IdCase{"RHX", 1223}, IdCase{"", 1223},
                                           IdCase{" RHX6104", 1223}, IdCase{"RHX4403A", 1223}));

struct ModeCase {
    const char* vmode;
    std::vector<ChannelInfo> names;
};

// Expected outcome per reply: "DUAL" anywhere offers both inputs, otherwise the reply selects one
// of them, and "ADD", lower-case "dual" or an empty reply leave only the references.
TEST_F(Rhx6000Test, VerticalModeChoosesTheChannels) {
    const ModeCase cases[] = {
        {"DUAL", Names({"CH1", "CH2"})},
        {"CH1 DUAL", Names({"CH1", "CH2"})},
        {"CH1", Names({"CH1"})},
        {"CH2", Names({"CH2"})},
        {"CH2 X10", Names({"CH1"})},  // any "1" in the reply selects CH1
        {"CHOP", Names({"CH2"})},
        {"ADD", Names({})},
        {"dual", Names({})},
        {"", Names({})},
    };
    for (const ModeCase& c : cases) {
        scope_->SetVerticalMode(c.vmode);
        std::vector<ChannelInfo> channels;
        EXPECT_EQ(P().Enumerate(handle_, channels), 0) << c.vmode;
        EXPECT_EQ(channels, c.names) << c.vmode;
        // Every enumeration ends with the single VMODE? query, so the instrument is asked once per
        // call and not once per channel.
        EXPECT_EQ(scope_->Commands().back(), "VMODE?");
    }
}

// stopAfter is the callback on which the host answers stop; that channel is still delivered and
// nothing after it, e.g. DUAL with 3 gives CH1, CH2, REF1, and an empty mode with 1 gives REF1 at
// once.
TEST_F(Rhx6000Test, EnumerationStopsWhenTheHostSaysSo) {
    struct {
        const char* vmode;
        int stopAfter;
        const char* last;
    } cases[] = {{"DUAL", 1, "CH1"},
                 {"DUAL", 3, "REF1"},
                 {"CH2", 1, "CH2"},
                 {"", 1, "REF1"},
                 {"CH1", 21, "REF20"}};
    for (const auto& c : cases) {
        scope_->SetVerticalMode(c.vmode);
        std::vector<ChannelInfo> channels;
        // Stopping early is not a failure: the result stays 0.
        EXPECT_EQ(P().Enumerate(handle_, channels, c.stopAfter), 0);
        ASSERT_EQ(channels.size(), static_cast<size_t>(c.stopAfter)) << c.vmode;
        EXPECT_EQ(channels.back().name, c.last);
    }
}

TEST_F(Rhx6000Test, EnumerationReadFailureIsReported) {
    zsim::ArmFault(ztest::ReplyFault("VMODE?", zsim::FaultKind::Status));
    std::vector<ChannelInfo> channels;
    // A failed VMODE? reply gives 1231 and no channel is offered, not even the references.
    EXPECT_EQ(P().Enumerate(handle_, channels), 1231);
    EXPECT_TRUE(channels.empty());
}

// Expected VISA calls of one read: mode and pause queries with 65536-byte reads, the range, the
// pause, then the request and a block read of exactly 1024 bytes between two settings of the same
// attribute; PAUSE ON is sent even to a paused instrument, PAUSE OFF only when resume is true.
std::vector<std::string> ReadDialogue(const char* channel, bool resume) {
    std::vector<std::string> lines = {
        "viGetAttribute 0x3FFF0171",  // attaching the handle
        "viWrite \"MOD?\"",
        "viRead 65536",
        "viWrite \"PAUSE?\"",
        "viRead 65536",
        "viWrite \"WAV STA 0\"",
        "viWrite \"WAV END 7\"",
        "viWrite \"PAUSE ON\"",
        std::string("viWrite \"WAV OUT ") + channel + "\"",
        "viSetAttribute 0x3FFF0038=0",
        "viRead 1024",
        "viSetAttribute 0x3FFF0038=1",
    };
    if (resume) {
        lines.push_back("viWrite \"PAUSE OFF\"");
    }
    return lines;
}

TEST_F(Rhx6000Test, RunningInstrumentIsPausedForTheTransferAndResumed) {
    ASSERT_EQ(Read("CH2"), 0);
    // The whole dialogue must match in order, and the running instrument is running again at the
    // end.
    EXPECT_EQ(ztest::Dialogue(zsim::Transcript()), ReadDialogue("CH2", true));
    EXPECT_FALSE(scope_->Paused());
    const std::vector<int32_t> points = Rhx6000::DefaultRecord("CH2");
    for (size_t k = 0; k < kPoints; ++k) {
        // Each one-byte code times 16, e.g. code 255 gives 4080.
        ASSERT_EQ(samples_[k], points[k] * 16) << k;
    }
    // The 16 slots past the record keep kUntouched, so exactly 1024 samples are written.
    for (size_t k = kPoints; k < sizeof(samples_) / sizeof(samples_[0]); ++k) {
        EXPECT_EQ(samples_[k], kUntouched);
    }
}

// A paused instrument gets no PAUSE OFF and stays paused; a reference channel is read the same
// way.
TEST_F(Rhx6000Test, PausedInstrumentStaysPaused) {
    scope_->SetPaused(true);
    ASSERT_EQ(Read("REF12"), 0);
    EXPECT_EQ(ztest::Dialogue(zsim::Transcript()), ReadDialogue("REF12", false));
    EXPECT_TRUE(scope_->Paused());
    EXPECT_EQ(samples_[5], Rhx6000::DefaultRecord("REF12")[5] * 16);
}

TEST_F(Rhx6000Test, PointsAreScaledBySixteen) {
    std::vector<int32_t> points(kPoints);
    const uint8_t codes[] = {0x00, 0x01, 0x80, 0xFF, 0x0A, 0x0D};  // line ends are data too
    for (size_t k = 0; k < kPoints; ++k) {
        points[k] = codes[k % 6];
    }
    ASSERT_TRUE(scope_->SetRecord("CH1", points));
    ASSERT_EQ(Read("CH1"), 0);
    // 0x80 gives 128 x 16 = 2048, 0xFF gives 4080, 0x0A gives 160 and 0x0D gives 208; the pattern
    // repeats every six points.
    const uint16_t expected[] = {0, 16, 2048, 4080, 160, 208};
    for (size_t k = 0; k < kPoints; ++k) {
        ASSERT_EQ(samples_[k], expected[k % 6]) << k;
    }
}

// Any mode without an upper-case "STORAGE" ends the read with 1301 after the MOD? query alone,
// with no pause and no buffer write; "ROLL/STORAGE" passes.
TEST_F(Rhx6000Test, NotInStorageModeSendsNothingElse) {
    for (const char* mode : {"REALTIME", "storage", "", "STORE"}) {
        scope_->SetMode(mode);
        zsim::ClearTranscript();
        EXPECT_EQ(Read(), 1301) << mode;
        EXPECT_EQ(zsim::Writes(), std::vector<std::string>{"MOD?"});
        EXPECT_FALSE(scope_->Paused());
        EXPECT_TRUE(Untouched());
    }
    scope_->SetMode("ROLL/STORAGE");
    EXPECT_EQ(Read(), 0);
}

struct FailureCase {
    const char* name;
    zsim::Fault fault;
    int32_t result;
    const char* lastSeen;  // the last command the instrument received
    bool pausedAfter;      // the instrument ran before the call
    bool filled;           // host buffer written
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class Rhx6000FailureTest : public Rhx6000Test, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Rhx6000FailureTest, EndsTheCallAndLeavesTheInstrumentAsItWas) {
    zsim::ArmFault(GetParam().fault);
    EXPECT_EQ(Read(), GetParam().result);
    // Before PAUSE ON arrives the instrument stays running; once it has arrived it stays paused,
    // even when only PAUSE OFF fails.
    EXPECT_EQ(scope_->Paused(), GetParam().pausedAfter);
    EXPECT_EQ(Untouched(), !GetParam().filled);
    // Nothing is sent after the failing step.
    const std::vector<std::string> writes = zsim::Writes();
    // A faulted write is not among the writes received, so ModWrite expects no writes at all and
    // WavStart expects PAUSE? last.
    EXPECT_EQ(writes.empty() ? "" : writes.back(), GetParam().lastSeen);
    EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(handle_)));
    // The session stays usable.
    zsim::ClearFaults();
    // With faults cleared and the instrument running again, a result of 0 shows the same handle
    // still works.
    scope_->SetPaused(false);
    EXPECT_EQ(Read(), 0);
}

// Write faults give 1230, failed replies 1231, a block one byte short or empty 1236; only a failed
// PAUSE OFF leaves the buffer filled.
INSTANTIATE_TEST_SUITE_P(
    Steps, Rhx6000FailureTest,
    ::testing::Values(
        FailureCase{"ModWrite", ztest::WriteFault("MOD?"), 1230, "", false, false},
        FailureCase{"ModRead", ztest::ReplyFault("MOD?", zsim::FaultKind::Status), 1231, "MOD?",
                    false, false},
        FailureCase{"PauseQuery", ztest::ReplyFault("PAUSE?", zsim::FaultKind::Status), 1231,
                    "PAUSE?", false, false},
        FailureCase{"WavStart", ztest::WriteFault("WAV STA"), 1230, "PAUSE?", false, false},
        FailureCase{"PauseOn", ztest::WriteFault("PAUSE ON"), 1230, "WAV END 7", false, false},
        FailureCase{"WavOutWrite", ztest::WriteFault("WAV OUT"), 1230, "PAUSE ON", true, false},
        FailureCase{"WavOutRead", ztest::ReplyFault("WAV OUT", zsim::FaultKind::Status), 1231,
                    "WAV OUT CH1", true, false},
        FailureCase{"ShortReply", ztest::ReplyFault("WAV OUT", zsim::FaultKind::Short, 1023), 1236,
                    "WAV OUT CH1", true, false},
        FailureCase{"EmptyReply", ztest::ReplyFault("WAV OUT", zsim::FaultKind::Empty), 1236,
                    "WAV OUT CH1", true, false},
        FailureCase{"PauseOff", ztest::WriteFault("PAUSE OFF"), 1230, "WAV OUT CH1", true, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Records are accepted only for the 22 exact channel names and exactly 1024 points: REF21,
// lower-case ch1, 1023 and 1025 points are refused.
TEST_F(Rhx6000Test, RecordsOnlyOfItsOwnChannelsAndLength) {
    EXPECT_TRUE(scope_->SetRecord("REF20", std::vector<int32_t>(kPoints, 7)));
    EXPECT_FALSE(scope_->SetRecord("REF21", std::vector<int32_t>(kPoints, 7)));
    EXPECT_FALSE(scope_->SetRecord("ch1", std::vector<int32_t>(kPoints, 7)));
    EXPECT_FALSE(scope_->SetRecord("CH1", std::vector<int32_t>(kPoints - 1, 7)));
    EXPECT_FALSE(scope_->SetRecord("CH1", std::vector<int32_t>(kPoints + 1, 7)));
}

// The plug-in puts any channel name into the request without checking it.
TEST_F(Rhx6000Test, UnknownChannelIsSentAllTheSame) {
    EXPECT_EQ(Read("CH9"), 1231);  // the instrument has nothing to send
    EXPECT_EQ(scope_->Commands().back(), "WAV OUT CH9");
    EXPECT_TRUE(Untouched());
}

// Handle 0 is refused with 1232 by both calls, with the buffer untouched.
TEST_F(Rhx6000Test, HandleZeroIs1232) {
    EXPECT_EQ(P().ReadWaveform(0, "CH1", samples_, 0), 1232);
    std::vector<ChannelInfo> channels;
    EXPECT_EQ(P().Enumerate(0, channels), 1232);
    EXPECT_TRUE(Untouched());
}

// Code 1304 has no text; the others end with the device name given.
TEST_F(Rhx6000Test, MessagesHaveNo1304) {
    EXPECT_EQ(P().Text(1304, "DEV1"), "");
    EXPECT_EQ(P().Text(1301, "GPIB0::7"), "Not in STORAGE mode in device GPIB0::7.");
    EXPECT_EQ(P().Text(1236, "X"), "Error interpreting instrument response in device X.");
}

// A second instrument at GPIB0::12, opened by its full resource string, goes through a whole
// session: 21 channels, each read with its first and last sample checked, the instrument running
// at the end, and the session closed by Close, unlike after a refused Open.
TEST_F(Rhx6000Test, OpenEnumerateReadCloseOnAnotherInstrument) {
    auto scope = std::make_shared<Rhx6000>();
    scope->SetVerticalMode("CH1");
    zsim::AddInstrument("GPIB0::12", scope);
    zhost::PluginLibrary& plugin = P();
    int32_t handle = 0;
    ASSERT_EQ(plugin.Open("GPIB0::12::INSTR", &handle), 0);
    std::vector<ChannelInfo> channels;
    ASSERT_EQ(plugin.Enumerate(handle, channels), 0);
    ASSERT_EQ(channels.size(), 21u);
    uint16_t samples[kPoints];
    for (const ChannelInfo& channel : channels) {
        ASSERT_EQ(plugin.ReadWaveform(handle, channel.name.c_str(), samples, 0), 0);
        const std::vector<int32_t> points = Rhx6000::DefaultRecord(channel.name);
        EXPECT_EQ(samples[0], points[0] * 16) << channel.name;
        EXPECT_EQ(samples[kPoints - 1], points[kPoints - 1] * 16) << channel.name;
    }
    EXPECT_FALSE(scope->Paused());
    EXPECT_EQ(plugin.Close(handle), 0);
    EXPECT_FALSE(zsim::IsOpen(static_cast<ViSession>(handle)));
}

}  // namespace
