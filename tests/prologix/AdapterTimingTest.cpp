// The adapter's own read time-out against the VISA one, with the protocol's
// times made short: a read whose reply is later than the adapter waits asks
// again, one that gets nothing ends at its own deadline, and the adapter is
// never left reading past it.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <memory>
#include <string>
#include <thread>

#include "Adapter.h"
#include "ScriptedInstrument.h"
#include "ServedAdapter.h"

namespace {

using zprologix::Adapter;
using ztest::Link;
using ztest::MillisecondsSince;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kLate = 8;

class AdapterTimingTest : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override {
        served.Start(GetParam());
        late = std::make_shared<zsim::ScriptedInstrument>();
        served.Server().WithAdapter([this](zsim::SimulatedAdapter& a) { a.Attach(kLate, late); });
        zprologix::Location location;
        std::string error;
        ASSERT_TRUE(zprologix::ParseLocation(served.where, location, error)) << error;
        zprologix::Timing timing;
        timing.adapterReadMs = 100;
        timing.idleMarginMs = 50;
        adapter.reset(new Adapter(location, timing));
        ASSERT_EQ(adapter->Connect(), VI_SUCCESS) << adapter->Error();
    }

    ViStatus Write(const std::string& text) {
        return adapter->Write(kLate, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                              Clock::now() + milliseconds(1000));
    }

    std::string Read(ViStatus& status, int ms) {
        std::string buffer(1024, '\0');
        size_t received = 0;
        status = adapter->Read(kLate, reinterpret_cast<uint8_t*>(&buffer[0]), buffer.size(),
                               received, Adapter::ReadRules(), Clock::now() + milliseconds(ms));
        buffer.resize(received);
        return buffer;
    }

    ztest::ServedAdapter served;
    std::shared_ptr<zsim::ScriptedInstrument> late;
    std::unique_ptr<Adapter> adapter;
};

TEST_P(AdapterTimingTest, AReplyLaterThanTheAdaptersTimeOutIsStillRead) {
    ASSERT_EQ(Write("SLOW?"), VI_SUCCESS);
    std::thread instrument([this] {
        std::this_thread::sleep_for(milliseconds(350));
        served.Server().WithAdapter([this](zsim::SimulatedAdapter&) { late->Push("late\n"); });
    });
    const auto start = Clock::now();
    ViStatus status = VI_SUCCESS;
    const std::string reply = Read(status, 3000);
    instrument.join();
    EXPECT_EQ(reply, "late\n");
    EXPECT_EQ(status, VI_SUCCESS);
    EXPECT_GE(MillisecondsSince(start), 350);
    EXPECT_LT(MillisecondsSince(start), 2000);  // far from the read's own 3 s
    EXPECT_GE(served.TimeoutsWaited(), 2u);     // the adapter gave up and was asked again
}

TEST_P(AdapterTimingTest, NothingAtAllEndsAtTheReadsOwnDeadline) {
    ASSERT_EQ(Write("SILENT?"), VI_SUCCESS);
    const auto start = Clock::now();
    ViStatus status = VI_SUCCESS;
    EXPECT_EQ(Read(status, 600), "");
    EXPECT_EQ(status, VI_ERROR_TMO);
    EXPECT_GE(MillisecondsSince(start), 600);
    EXPECT_LT(MillisecondsSince(start),
              1600);  // no more than the deadline, with room for a busy machine
    EXPECT_GE(served.TimeoutsWaited(), 3u);
}

TEST_P(AdapterTimingTest, TheAdapterNeverReadsPastARead) {
    // A read shorter than the adapter's time-out tells it so: the next
    // command finds it listening, not in the middle of a long wait.
    adapter.reset();
    zprologix::Location location;
    std::string error;
    ASSERT_TRUE(zprologix::ParseLocation(served.where, location, error));
    adapter.reset(new Adapter(location));  // the adapter waits up to 3 s
    ASSERT_EQ(adapter->Connect(), VI_SUCCESS);
    ASSERT_EQ(Write("SILENT?"), VI_SUCCESS);
    ViStatus status = VI_SUCCESS;
    Read(status, 80);
    EXPECT_EQ(status, VI_ERROR_TMO);
    served.Server().WithAdapter([this](zsim::SimulatedAdapter&) { late->On("HERE?", "here\n"); });
    const auto start = Clock::now();
    ASSERT_EQ(Write("HERE?"), VI_SUCCESS);
    EXPECT_EQ(Read(status, 3000), "here\n");
    EXPECT_LT(MillisecondsSince(start), 1500);  // not the adapter's 3 s
}

#if !defined(_WIN32)
// A serial device where no adapter answers (a terminal, another gadget): the
// set-up is tried twice, then the reason says what was asked.
TEST(AdapterSetUpTest, SaysWhenNothingAnswersAsAnAdapter) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    zprologix::Location location;
    location.device = ptsname(master);
    zprologix::Timing timing;
    timing.connectMs = timing.connectAgainMs = 100;
    Adapter silent(location, timing);
    const auto start = Clock::now();
    EXPECT_EQ(silent.Connect(), VI_ERROR_RSRC_NFOUND);
    EXPECT_GE(MillisecondsSince(start), 200);
    EXPECT_NE(silent.Error().find("answers as a Prologix-compatible adapter"), std::string::npos)
        << silent.Error();
    EXPECT_FALSE(silent.Connected());
    close(master);
}
#endif

INSTANTIATE_TEST_SUITE_P(Links, AdapterTimingTest, ::testing::ValuesIn(ztest::Links()),
                         [](const ::testing::TestParamInfo<Link>& info) {
                             return std::string(ztest::LinkName(info.param));
                         });

}  // namespace
