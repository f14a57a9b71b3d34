// The common exports through a real plug-in loaded with dlopen, with the
// dialogue and settings read back from the simulator's transcript.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "PluginLibrary.h"
#include "SharedLibrary.h"
#include "SimFixture.h"

namespace {

using zsim::Call;
using ztest::Dialogue;

// Each test gets a GPIB instrument at "GPIB0::5" and a serial one at "ASRL2" in the simulator,
// both reached through the plug-in built at DSO_TEST_PATH.
class EntryFrameTest : public ztest::SimTest {
protected:
    // The function-local static loads the library on the first call and keeps it loaded for the
    // whole program, so the plug-in's state, its resource manager included, carries from one test
    // to the next; the concurrency test at the end therefore needs a path no test has loaded,
    // DSO_TEST_FRESH_PATH.
    static zhost::PluginLibrary& P() {
        static zhost::PluginLibrary plugin(DSO_TEST_PATH);
        return plugin;
    }

    void SetUp() override {
        SimTest::SetUp();
        gpib_ = std::make_shared<zsim::ScriptedInstrument>();
        serial_ = std::make_shared<zsim::ScriptedInstrument>();
        zsim::AddInstrument("GPIB0::5", gpib_);
        zsim::AddInstrument("ASRL2", serial_);
        // Make sure the resource manager is open before tests look at transcripts.
        int32_t handle = 0;
        // One open and close makes the plug-in open its resource manager now. Clearing the
        // transcript afterwards means each test's transcript holds only its own calls, not that
        // one-time setup.
        ASSERT_EQ(P().Open("DEV5", &handle), 0);
        P().Close(handle);
        zsim::ClearTranscript();
    }

    std::shared_ptr<zsim::ScriptedInstrument> gpib_, serial_;
};

TEST_F(EntryFrameTest, OpenConnectsAndHandsOutTheSession) {
    int32_t handle = 0;
    // Lower-case "dev5" still resolves to "GPIB0::5". A GPIB session gets one open, two attribute
    // reads and a single setting of 10000.
    ASSERT_EQ(P().Open("dev5", &handle), 0);
    const auto transcript = zsim::Transcript();
    EXPECT_EQ(
        Dialogue(transcript),
        (std::vector<std::string>{"viOpen \"GPIB0::5\"", "viGetAttribute 0x3FFF0171",
                                  "viGetAttribute 0x3FFF0176", "viSetAttribute 0x3FFF001A=10000"}));
    // The handle the plug-in hands out is the VISA session number itself, as the first transcript
    // record shows.
    EXPECT_EQ(handle, static_cast<int32_t>(transcript[0].session));
    EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(handle)));
    EXPECT_EQ(P().Close(handle), 0);
}

TEST_F(EntryFrameTest, SerialAddressIsServedWithLineSettings) {
    int32_t handle = 0;
    // "COM2" reaches the instrument registered as "ASRL2".
    ASSERT_EQ(P().Open("COM2", &handle), 0);
    const auto sets = ztest::Only(zsim::Transcript(), Call::SetAttribute);
    EXPECT_EQ(sets.size(), 6u);  // the line speed stays as VISA configured it
    // A later call on the handle still frames its commands for the serial line.
    serial_->On("WAV? A", "OK");
    uint16_t samples[16];
    P().ReadWaveform(handle, "A", samples, 0);
    ASSERT_FALSE(serial_->Received().empty());
    EXPECT_EQ(serial_->Received().front(), "WAV? A\n");
    P().Close(handle);
}

TEST_F(EntryFrameTest, DefaultResourceManagerIsOpenedOnce) {
    // Earlier tests and SetUp have already opened the manager, so the count is taken here and the
    // two opens must not raise it.
    const int before = zsim::DefaultRMOpenCount();
    int32_t a = 0, b = 0;
    ASSERT_EQ(P().Open("DEV5", &a), 0);
    // Two spellings of the same instrument still give two distinct handles.
    ASSERT_EQ(P().Open("GPIB0::5::INSTR", &b), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(zsim::DefaultRMOpenCount(), before);
    EXPECT_TRUE(ztest::Only(zsim::Transcript(), Call::OpenDefaultRM).empty());
    P().Close(a);
    P().Close(b);
}

TEST_F(EntryFrameTest, OpenFailureLeavesTheHandleAlone) {
    // Each address fails with 1220: an unknown device number, an empty string, a bad resource
    // suffix, a port with no instrument registered, and text that is not an address. The caller's
    // 12345 must survive every failure.
    for (const char* address : {"DEV9", "", "GPIB0::5::BOGUS", "COM7", "nonsense"}) {
        int32_t handle = 12345;
        EXPECT_EQ(P().Open(address, &handle), 1220) << address;
        EXPECT_EQ(handle, 12345) << address;
    }
    EXPECT_EQ(zsim::OpenInstrumentSessions(), 0);
}

TEST_F(EntryFrameTest, OpenWithNullArgumentsIs1220WithNothingOpened) {
    int32_t handle = 7;
    // A null address or a null handle pointer gives 1220 before any VISA call, not even an open.
    EXPECT_EQ(P().Open(nullptr, &handle), 1220);
    EXPECT_EQ(handle, 7);
    EXPECT_EQ(P().Open("DEV5", nullptr), 1220);
    EXPECT_TRUE(zsim::Transcript().empty());
}

// Close answers 0 whatever the handle: open, already closed, zero, or never issued.
TEST_F(EntryFrameTest, CloseIsAlwaysZero) {
    int32_t handle = 0;
    ASSERT_EQ(P().Open("DEV5", &handle), 0);
    EXPECT_EQ(P().Close(handle), 0);
    EXPECT_FALSE(zsim::IsOpen(static_cast<ViSession>(handle)));
    EXPECT_EQ(P().Close(handle), 0);  // already closed
    EXPECT_EQ(P().Close(0), 0);
    EXPECT_EQ(P().Close(987654), 0);  // never a session
}

TEST_F(EntryFrameTest, EnumerationStopsWhenTheCallbackSaysSo) {
    int32_t handle = 0;
    ASSERT_EQ(P().Open("DEV5", &handle), 0);
    std::vector<zhost::ChannelInfo> channels;
    // The instrument lists three channels, each with the value 16. With 1 as the third argument,
    // the enumeration ends after the first channel. A null callback still answers 0.
    EXPECT_EQ(P().Enumerate(handle, channels), 0);
    EXPECT_EQ(channels, (std::vector<zhost::ChannelInfo>{{"A", 16}, {"B", 16}, {"C", 16}}));
    EXPECT_EQ(P().Enumerate(handle, channels, 1), 0);
    EXPECT_EQ(channels, (std::vector<zhost::ChannelInfo>{{"A", 16}}));
    EXPECT_EQ(P().EnumValidChannels(handle, nullptr), 0);
    P().Close(handle);
}

TEST_F(EntryFrameTest, ReadWaveformOnHandleZeroIs1232) {
    uint16_t samples[16] = {};
    // Handle 0 is refused with 1232 before any VISA call.
    EXPECT_EQ(P().ReadWaveform(0, "A", samples, 0), 1232);
    EXPECT_TRUE(zsim::Transcript().empty());
}

TEST_F(EntryFrameTest, ReadWaveformOnAStrangerHandleIsAWriteError) {
    uint16_t samples[16] = {};
    // A handle that was never a session passes the checks and fails when the command is written:
    // 1230.
    EXPECT_EQ(P().ReadWaveform(424242, "A", samples, 0), 1230);
}

TEST_F(EntryFrameTest, ReadWaveformWithNullArgumentsSendsNothing) {
    int32_t handle = 0;
    ASSERT_EQ(P().Open("DEV5", &handle), 0);
    zsim::ClearTranscript();
    uint16_t samples[16];
    // A null channel or a null sample buffer gives 1200, with nothing sent.
    EXPECT_EQ(P().ReadWaveform(handle, nullptr, samples, 0), 1200);
    EXPECT_EQ(P().ReadWaveform(handle, "A", nullptr, 0), 1200);
    EXPECT_TRUE(zsim::Transcript().empty());
    P().Close(handle);
}

TEST_F(EntryFrameTest, ARaisedNumberIsTheResultAndTheSessionStaysUsable) {
    int32_t handle = 0;
    ASSERT_EQ(P().Open("DEV5", &handle), 0);
    uint16_t samples[16] = {};
    // An "ERR 1301" answer becomes the result as it stands. The session stays open, and the next
    // read on it succeeds.
    gpib_->On("WAV? A", "ERR 1301");
    EXPECT_EQ(P().ReadWaveform(handle, "A", samples, 0), 1301);
    EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(handle)));
    gpib_->On("WAV? A", "OK");
    // A 32-byte reply: the first two words, least significant byte first, give samples 1 and 2.
    gpib_->On("DATA?", std::string("\x01\x00\x02\x00", 4) + std::string(28, '\0'));
    EXPECT_EQ(P().ReadWaveform(handle, "A", samples, 0), 0);
    EXPECT_EQ(samples[0], 1);
    EXPECT_EQ(samples[1], 2);
    P().Close(handle);
}

TEST_F(EntryFrameTest, ReadFailureIsReportedAndCommandsStaySent) {
    int32_t handle = 0;
    ASSERT_EQ(P().Open("DEV5", &handle), 0);
    gpib_->On("WAV? A", "OK");  // "DATA?" gets no answer: time-out
    uint16_t samples[16];
    // Filling the buffer with 0xAB shows that a failed read writes no sample.
    memset(samples, 0xAB, sizeof(samples));
    EXPECT_EQ(P().ReadWaveform(handle, "A", samples, 0), 1231);
    EXPECT_EQ(gpib_->Received().back(), "DATA?");
    EXPECT_EQ(samples[0], 0xABAB);
    EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(handle)));
    P().Close(handle);
}

TEST_F(EntryFrameTest, HasLongDataIsZero) {
    // Every argument, the extremes included, gives 0 with no VISA call.
    for (int32_t argument : {0, 1, -1, 0x7FFFFFFF}) {
        EXPECT_EQ(P().HasLongData(argument), 0);
    }
    EXPECT_TRUE(zsim::Transcript().empty());
}

TEST_F(EntryFrameTest, ExportsNoVisaFunction) {
    // Symbol finds none of these names in the plug-in, so it exports no VISA function.
    for (const char* name : {"viOpen", "viRead", "viWrite", "viOpenDefaultRM"}) {
        EXPECT_EQ(P().Symbol(name), nullptr) << name;
    }
}

// The first opens of a freshly loaded plug-in, all at once: every thread finds
// no resource manager yet and opens one (the simulator holds them until all
// have come, as a slow library would); the plug-in keeps one and closes the rest.
TEST_F(EntryFrameTest, ConcurrentOpensShareOneManagerPerPlugin) {
    constexpr int kThreads = 8;
    // The opens only race if no earlier test loaded this path; otherwise the manager would already
    // exist.
    ASSERT_FALSE(zhost::IsLoaded(DSO_TEST_FRESH_PATH)) << "loaded before: not a first open";
    zhost::PluginLibrary fresh(DSO_TEST_FRESH_PATH);
    const int managers = zsim::OpenResourceManagers();
    const int opened = zsim::DefaultRMOpenCount();
    // The simulator holds each default-manager open until all eight have arrived, so every thread
    // finds no manager yet.
    zsim::HoldDefaultRMOpens(kThreads);
    std::vector<std::thread> threads;
    std::vector<int32_t> results(kThreads, -1);
    std::vector<int32_t> handles(kThreads, 0);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] { results[i] = fresh.Open("DEV5", &handles[i]); });
    }
    for (auto& t : threads) {
        t.join();
    }
    ASSERT_EQ(zsim::HeldDefaultRMOpens(), kThreads) << "the first opens did not race";
    // Each thread opened a manager, eight in all, yet only one more stays open: the plug-in closed
    // the other seven.
    EXPECT_EQ(zsim::DefaultRMOpenCount(), opened + kThreads);
    EXPECT_EQ(zsim::OpenResourceManagers(), managers + 1) << "more than one manager kept";

    // Every session came through the one manager that stays open.
    const auto opens = ztest::Only(zsim::Transcript(), Call::Open);
    ASSERT_EQ(opens.size(), static_cast<size_t>(kThreads));
    // The first open's value is the kept manager, and each of the eight instrument opens must name
    // that same one.
    const ViSession manager = static_cast<ViSession>(opens[0].value);
    EXPECT_TRUE(zsim::IsOpen(manager));
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[i], 0);
        EXPECT_EQ(opens[static_cast<size_t>(i)].value, manager);
        fresh.Close(handles[i]);
    }
    // A later open needs none.
    int32_t handle = 0;
    // A ninth open adds no manager open.
    EXPECT_EQ(fresh.Open("DEV5", &handle), 0);
    EXPECT_EQ(zsim::DefaultRMOpenCount(), opened + kThreads);
    fresh.Close(handle);
}

}  // namespace
