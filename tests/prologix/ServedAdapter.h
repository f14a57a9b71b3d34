// The simulated adapter served in this process, on a pseudo-terminal (with a
// link that follows it across hang-ups, as /dev/serial/by-id does) or a
// loopback TCP port, and ZVDS_PROLOGIX naming it for the library and for
// the programs the test starts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "Process.h"
#include "prologix/AdapterServer.h"

namespace ztest {

enum class Link { Pty, Tcp };

inline const char* LinkName(Link link) {
    return link == Link::Pty ? "pty" : "tcp";
}

// The links this platform serves on.
inline std::vector<Link> Links() {
#if defined(_WIN32)
    return {Link::Tcp};
#else
    return {Link::Pty, Link::Tcp};
#endif
}

class ServedAdapter {
public:
    ~ServedAdapter() { Stop(); }

    // Serves `options` on `link`; a failed start fails the test.
    void Start(Link link, zsim::AdapterServer::Options options = {}) {
        options.tcp = link == Link::Tcp;
        if (!options.tcp) {
            const std::string folder =
                FreshFolder(std::string("prologix-") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
            options.alias = folder + "/adapter";
        }
        std::string error;
        ASSERT_TRUE(m_server.Start(options, error)) << error;
        where = m_server.Where();
        SetEnvironment("ZVDS_PROLOGIX", where.c_str());
    }

    void Stop() {
        m_server.Stop();
        SetEnvironment("ZVDS_PROLOGIX", nullptr);
    }

    // How many times the adapter waited out its time-out so far.
    size_t TimeoutsWaited() {
        size_t waited = 0;
        m_server.WithAdapter([&](zsim::SimulatedAdapter& a) { waited = a.TimeoutsWaited(); });
        return waited;
    }

    zsim::AdapterServer& Server() { return m_server; }
    std::string where;

private:
    zsim::AdapterServer m_server;
};

// Milliseconds since `start`.
inline long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace ztest
