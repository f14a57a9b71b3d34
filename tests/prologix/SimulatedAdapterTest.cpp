// The simulated adapter as its manual describes the real one: commands and
// their answers, escaping, the ++eos characters, ++read's variants and their
// time-outs, ++auto, serial polls, saved settings and power-up, packets.
// Time is the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScriptedInstrument.h"
#include "prologix/SimulatedAdapter.h"

namespace {

using zsim::AdapterSettings;
using zsim::ScriptedInstrument;
using zsim::SimulatedAdapter;
using Clock = SimulatedAdapter::Clock;
using std::chrono::milliseconds;

const Clock::time_point t0 = Clock::time_point() + std::chrono::hours(1);

// Everything the adapter sends for `host` by `now`, packet by packet.
std::string Talk(SimulatedAdapter& adapter, const std::string& host, Clock::time_point now = t0) {
    adapter.FromHost(host.data(), host.size(), now);
    std::string out;
    for (std::string packet; !(packet = adapter.TakePacket(now)).empty();) {
        out += packet;
    }
    return out;
}

class SimulatedAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        scope = std::make_shared<ScriptedInstrument>();
        scope->On("*IDN?", "SIM,SCOPE,1,1.0\n");
        adapter.Attach(5, scope);
    }

    SimulatedAdapter adapter;
    std::shared_ptr<ScriptedInstrument> scope;
};

TEST_F(SimulatedAdapterTest, AnswersItsSettingsAndNothingElse) {
    const struct {
        const char* host;
        std::string answer;
    } cases[] = {
        {"++addr\n", "0\r\n"},
        {"++addr 5\n++addr\n", "5\r\n"},
        {"++addr 9 96\n++addr\n", "9\r\n"},
        {"++addr 31\n++addr\n", "0\r\n"},  // out of range: ignored
        {"++mode\n", "1\r\n"},
        {"++auto\n", "0\r\n"},
        {"++eoi\n", "1\r\n"},
        {"++eos 2\n++eos\n", "2\r\n"},
        {"++eos 4\n++eos\n", "0\r\n"},
        {"++eot_enable 1\n++eot_enable\n", "1\r\n"},
        {"++eot_char 255\n++eot_char\n", "255\r\n"},
        {"++read_tmo_ms\n", "500\r\n"},
        {"++read_tmo_ms 1\n++read_tmo_ms\n", "1\r\n"},
        {"++read_tmo_ms 3001\n++read_tmo_ms\n", "500\r\n"},
        {"++read_tmo_ms x\n++read_tmo_ms\n", "500\r\n"},
        {"++savecfg\n", "1\r\n"},
        {"++ver\n", std::string(SimulatedAdapter::Version()) + "\r\n"},
        {"++addr 7\r++addr\r", "7\r\n"},  // a CR ends a line as well
        {"++help\n", "Unrecognized command\r\n"},
        {"++\n", "Unrecognized command\r\n"},
        {"++ifc\n++loc\n++llo\n++trg\n++clr\n", ""},
    };
    for (const auto& c : cases) {
        SimulatedAdapter fresh;
        EXPECT_EQ(Talk(fresh, c.host), c.answer) << c.host;
    }
}

TEST_F(SimulatedAdapterTest, AMessageIsUnescapedAndGetsTheEosCharacters) {
    const struct {
        int eos;
        const char* appended;
    } cases[] = {{0, "\r\n"}, {1, "\r"}, {2, "\n"}, {3, ""}};
    for (const auto& c : cases) {
        Talk(adapter, "++addr 5\n++eos " + std::to_string(c.eos) + "\n");
        Talk(adapter, std::string("a\x1b\nb\x1b\r\x1b\x1b\x1b+\x1b+x\n"));
        ASSERT_FALSE(scope->Received().empty());
        EXPECT_EQ(scope->Received().back(), std::string("a\nb\r\x1b++x") + c.appended) << c.eos;
    }
    // "++" that is escaped is data for the instrument.
    Talk(adapter, "\x1b+\x1b+ver\n");
    EXPECT_EQ(scope->Received().back(), "++ver");
}

TEST_F(SimulatedAdapterTest, ReadsUntilEoiACharacterOrTheTimeOut) {
    const std::string eot(1, '\x04');
    Talk(adapter, "++addr 5\n++eot_enable 1\n++eot_char 4\n");
    scope->Push("hello\nworld\n");
    EXPECT_EQ(Talk(adapter, "++read eoi\n"), "hello\nworld\n" + eot);

    scope->Push("hello\nworld\n");
    EXPECT_EQ(Talk(adapter, "++read 10\n"), "hello\n");        // the rest stays with the instrument
    EXPECT_EQ(Talk(adapter, "++read 10\n"), "world\n" + eot);  // EOI with the LF

    // Until the time-out: every message, then the wait for more.
    scope->Push("one\n");
    scope->Push("two\n");
    EXPECT_EQ(Talk(adapter, "++read\n++ver\n"), "one\n" + eot + "two\n" + eot);
    EXPECT_EQ(adapter.NextEvent(t0), t0 + milliseconds(500));
    EXPECT_NE(Talk(adapter, "", t0 + milliseconds(500)).find("version"), std::string::npos);

    // Without ++eot_enable nothing follows EOI.
    const auto later = t0 + milliseconds(600);
    Talk(adapter, "++eot_enable 0\n", later);
    scope->Push("plain\n");
    EXPECT_EQ(Talk(adapter, "++read eoi\n", later), "plain\n");
}

TEST_F(SimulatedAdapterTest, NothingToReadCostsTheTimeOutAndSendsNothing) {
    Talk(adapter, "++addr 5\n++read_tmo_ms 250\n");
    EXPECT_EQ(Talk(adapter, "++read eoi\n++addr\n"), "");
    EXPECT_EQ(adapter.TimeoutsWaited(), 1u);
    // The command behind it waits for the time-out.
    EXPECT_EQ(Talk(adapter, "", t0 + milliseconds(249)), "");
    EXPECT_EQ(Talk(adapter, "", t0 + milliseconds(250)), "5\r\n");
    // An address with nothing on it: the same.
    Talk(adapter, "++addr 9\n", t0 + milliseconds(300));
    EXPECT_EQ(Talk(adapter, "++read eoi\n", t0 + milliseconds(300)), "");
    EXPECT_EQ(adapter.TimeoutsWaited(), 2u);
}

TEST_F(SimulatedAdapterTest, PollsAnswerWhereAnInstrumentIs) {
    EXPECT_EQ(Talk(adapter, "++spoll 5\n"), "0\r\n");
    scope->Push("waiting\n");
    EXPECT_EQ(Talk(adapter, "++spoll 5\n"), "16\r\n");  // MAV: a reply waits
    EXPECT_EQ(Talk(adapter, "++spoll 6\n++ver\n"), "");
    EXPECT_EQ(adapter.TimeoutsWaited(), 1u);
    EXPECT_NE(Talk(adapter, "", t0 + milliseconds(500)).find("version"), std::string::npos);
}

TEST_F(SimulatedAdapterTest, AutoReadsAfterEveryMessage) {
    Talk(adapter, "++addr 5\n++auto 1\n++eos 2\n");
    EXPECT_EQ(Talk(adapter, "*IDN?\n"), "SIM,SCOPE,1,1.0\n");
    // A message that gets no answer costs the time-out.
    EXPECT_EQ(Talk(adapter, "HEADER OFF\n"), "");
    EXPECT_EQ(adapter.TimeoutsWaited(), 1u);
}

TEST_F(SimulatedAdapterTest, ANewMessageDropsAReplyNotRead) {
    Talk(adapter, "++addr 5\n++read_tmo_ms 1\n");
    Talk(adapter, "*IDN?\n");
    Talk(adapter, "OTHER\n");
    EXPECT_EQ(Talk(adapter, "++read eoi\n"), "");
    Talk(adapter, "*IDN?\n", t0 + milliseconds(2));
    EXPECT_EQ(Talk(adapter, "++clr\n++read eoi\n", t0 + milliseconds(2)), "");  // device clear
}

TEST_F(SimulatedAdapterTest, WithoutEoiAMessageEndsOnlyAtALineFeed) {
    Talk(adapter, "++addr 5\n++eoi 0\n++eos 3\n");
    Talk(adapter, "*IDN\n");
    EXPECT_TRUE(scope->Received().empty());  // the instrument waits for the end
    Talk(adapter, "?\x1b\n\n");
    ASSERT_EQ(scope->Received().size(), 1u);
    EXPECT_EQ(scope->Received()[0], "*IDN?\n");
}

TEST_F(SimulatedAdapterTest, InDeviceModeNothingReachesTheBus) {
    Talk(adapter, "++addr 5\n++mode 0\n");
    Talk(adapter, "*IDN?\n");
    EXPECT_TRUE(scope->Received().empty());
    EXPECT_EQ(Talk(adapter, "++read eoi\n++spoll 5\n++mode\n"), "0\r\n");
    EXPECT_EQ(adapter.TimeoutsWaited(), 0u);
}

TEST_F(SimulatedAdapterTest, KeepsWhatWasSavedAcrossAPowerUp) {
    AdapterSettings saved;
    saved.autoRead = 1;
    saved.eos = 2;
    saved.address = 5;
    SimulatedAdapter used(saved, "left over\r\n");
    EXPECT_EQ(Talk(used, ""), "left over\r\n");      // waiting since power-up
    Talk(used, "++eoi 0\n");                         // saved as it changes
    Talk(used, "++savecfg 0\n++eos 3\n++addr 9\n");  // not saved
    EXPECT_EQ(used.Settings().eos, 3);
    used.PowerUp();
    EXPECT_EQ(used.Settings().autoRead, 1);
    EXPECT_EQ(used.Settings().eoi, 0);
    EXPECT_EQ(used.Settings().eos, 2);
    EXPECT_EQ(used.Settings().address, 5);
    EXPECT_EQ(Talk(used, "++savecfg\n"), "1\r\n");  // saving is on again at power-up
}

TEST_F(SimulatedAdapterTest, RepliesGoOutIn64BytePackets) {
    Talk(adapter, "++addr 5\n");
    scope->Push(std::string(200, 'x'));
    adapter.FromHost("++read eoi\n", 11, t0);
    std::vector<size_t> sizes;
    for (std::string packet; !(packet = adapter.TakePacket(t0)).empty();) {
        sizes.push_back(packet.size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{64, 64, 64, 8}));
}

TEST_F(SimulatedAdapterTest, AnOverlongLineIsLostAndTheNextOneServed) {
    const std::string flood(size_t(2) << 20, 'a');
    Talk(adapter, flood);
    EXPECT_EQ(adapter.PendingInput(), 0u);
    EXPECT_EQ(Talk(adapter, "\n++addr\n"), "0\r\n");
}

}  // namespace
