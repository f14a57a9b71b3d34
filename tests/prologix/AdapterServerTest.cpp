// The simulated adapter's server as a boundary, attacked through the adapter
// library's own TCP transport: loopback only, one host at a time, hosts
// that vanish, trickle, or send and never read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "Location.h"
#include "ServedAdapter.h"
#include "Transport.h"

namespace {

using std::chrono::milliseconds;
using zprologix::Clock;
using zprologix::Io;

class AdapterServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        served.Start(ztest::Link::Tcp);
        std::string error;
        ASSERT_TRUE(zprologix::ParseLocation(served.where, location, error)) << error;
    }

    std::unique_ptr<zprologix::Transport> Connect() {
        std::string error;
        zprologix::OpenFailure failure;
        auto host = zprologix::OpenTcp(location.host, location.port,
                                       Clock::now() + milliseconds(2000), error, failure);
        EXPECT_TRUE(host) << error;
        return host;
    }

    // A connection the server serves: one made while it still holds an
    // earlier host (even one that is gone and not yet seen to be) is closed.
    std::unique_ptr<zprologix::Transport> ConnectWhenFree() {
        const auto deadline = Clock::now() + milliseconds(3000);
        while (Clock::now() < deadline) {
            auto host = Connect();
            if (host && Ask(*host, "++eot_char\n") == "0\r\n") {
                return host;
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
        return nullptr;
    }

    // What the adapter says to `text` within a second, up to `lines` lines.
    static std::string Ask(zprologix::Transport& host, const std::string& text, int lines = 1) {
        std::string answer;
        if (host.Send(text.data(), text.size(), Clock::now() + milliseconds(1000)) != Io::Ok) {
            return answer;
        }
        const auto deadline = Clock::now() + milliseconds(1000);
        while (std::count(answer.begin(), answer.end(), '\n') < lines &&
               host.Receive(answer, deadline) == Io::Ok) {
        }
        return answer;
    }

    ztest::ServedAdapter served;
    zprologix::Location location;
};

TEST_F(AdapterServerTest, ListensOnLoopbackOnly) {
    EXPECT_EQ(location.host, "127.0.0.1");
}

TEST_F(AdapterServerTest, ServesOneHostAndClosesAnotherAtOnce) {
    auto first = Connect();
    ASSERT_TRUE(first);
    EXPECT_EQ(Ask(*first, "++addr 5\n++addr\n"), "5\r\n");
    auto second = Connect();
    ASSERT_TRUE(second);
    std::string got;
    EXPECT_EQ(second->Receive(got, Clock::now() + milliseconds(2000)), Io::Lost);
    EXPECT_EQ(Ask(*first, "++addr\n"), "5\r\n");
}

TEST_F(AdapterServerTest, OutlivesHostsThatVanishOrTrickle) {
    for (int i = 0; i < 20; ++i) {
        auto host = Connect();
        ASSERT_TRUE(host);
        // Half a line, then gone: it must not stick to the next host's first line.
        host->Send("++ad", 4, Clock::now() + milliseconds(500));
    }
    auto trickling = ConnectWhenFree();
    ASSERT_TRUE(trickling);
    const std::string slowly = "++addr 7\n++addr\n";
    for (char c : slowly) {
        ASSERT_EQ(trickling->Send(&c, 1, Clock::now() + milliseconds(500)), Io::Ok);
        std::this_thread::sleep_for(milliseconds(5));
    }
    std::string answer;
    while (answer.find('\n') == std::string::npos &&
           trickling->Receive(answer, Clock::now() + milliseconds(1000)) == Io::Ok) {
    }
    EXPECT_EQ(answer, "7\r\n");
}

TEST_F(AdapterServerTest, HoldsOffAHostThatSendsAndNeverReads) {
    auto greedy = Connect();
    ASSERT_TRUE(greedy);
    std::string flood;
    for (int i = 0; i < 20000; ++i) {
        flood += "++ver\n";
    }
    // Until the host's side stops taking more: the server holds the rest off.
    for (int round = 0; round < 50; ++round) {
        if (greedy->Send(flood.data(), flood.size(), Clock::now() + milliseconds(100)) != Io::Ok) {
            break;
        }
    }
    std::this_thread::sleep_for(milliseconds(200));
    size_t input = 0, output = 0;
    served.Server().WithAdapter([&](zsim::SimulatedAdapter& a) {
        input = a.PendingInput();
        output = a.PendingOutput();
    });
    EXPECT_LE(input, size_t(3) << 20);
    EXPECT_LE(output, size_t(128) << 10);
    greedy.reset();
    EXPECT_TRUE(ConnectWhenFree());
}

}  // namespace
