// libzvds_pyvisa.so against scripted instruments on pseudo-terminals, through
// pyvisa-py and pyserial: statuses, partial reads, attribute widths, closing,
// concurrent callers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PtyInstrument.h"
#include "PyvisaLibrary.h"

namespace {

constexpr ViAttr kAvailableBytes = 0x3FFF00AC;  // VI_ATTR_ASRL_AVAIL_NUM
constexpr ViAttr kResourceName = 0xBFFF0002;    // VI_ATTR_RSRC_NAME
constexpr ViUInt16 kDiscardReadBuffer = 4;      // VI_READ_BUF_DISCARD
// Generous: a read that ends early never waits for it.
constexpr ViUInt32 kTimeoutMs = 5000;

// Only "*IDN?" gets a reply; every other command gets no bytes at all, which leaves a read waiting
// for its time-out.
std::string Echo(const std::string& command) {
    if (command == "*IDN?") {
        return "ZVDS,PTY-1,0,1.0\n";
    }
    return "";
}

class PyvisaSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test needs the library and a resource manager; an ASSERT in SetUp skips the test
        // body.
        ASSERT_TRUE(Pyvisa().loaded);
        ASSERT_EQ(Pyvisa().openDefaultRM(&m_rm), VI_SUCCESS);
    }
    void TearDown() override {
        // Only a session still open is closed here. Tests that close their own sessions set m_vi
        // to 0 first.
        if (m_vi != 0) {
            Pyvisa().close(m_vi);
        }
    }

    // Opens `instrument` as ASRL<port>, the port mapped to its device.
    void Open(const PtyInstrument& instrument, int port = 7) {
        ASSERT_TRUE(instrument.Ok());
        const std::string variable = "ZVDS_SERIAL_" + std::to_string(port);
        // The variable names the pseudo-terminal for the port number. It is set before the open
        // because the open resolves the port from it, as OpenFailuresAreStatuses shows with a
        // missing device.
        setenv(variable.c_str(), instrument.Path().c_str(), 1);
        const std::string name = "ASRL" + std::to_string(port) + "::INSTR";
        ASSERT_EQ(Pyvisa().open(m_rm, name.c_str(), VI_NO_LOCK, 0, &m_vi), VI_SUCCESS);
        // ASSERT_GE rather than ASSERT_EQ, which lets a success code above VI_SUCCESS pass.
        ASSERT_GE(Pyvisa().setAttribute(m_vi, VI_ATTR_TMO_VALUE, kTimeoutMs), VI_SUCCESS);
    }

    ViStatus Write(const std::string& text) {
        ViUInt32 written = 0;
        const ViStatus status = Pyvisa().write(m_vi, reinterpret_cast<const ViByte*>(text.data()),
                                               static_cast<ViUInt32>(text.size()), &written);
        // On success every byte must count as written; on an error the count must be 0.
        EXPECT_EQ(written, status >= 0 ? text.size() : 0u);
        return status;
    }

    ViStatus Read(ViUInt32 count, std::string& data) {
        // One extra byte is filled with 0xEE and never offered to the read, so a changed value
        // there means an overrun. `received` starts at 12345 so that a read that leaves it unset
        // fails the EXPECT_LE.
        std::vector<ViByte> buffer(count + 1, 0xEE);
        ViUInt32 received = 12345;
        const ViStatus status = Pyvisa().read(m_vi, buffer.data(), count, &received);
        EXPECT_LE(received, count);
        EXPECT_EQ(buffer[count], 0xEE) << "written past the count";
        data.assign(reinterpret_cast<const char*>(buffer.data()), received);
        return status;
    }

    ViSession m_rm = 0;
    ViSession m_vi = 0;
};

TEST_F(PyvisaSessionTest, QueryEndsAtTheLineFeedOfAMappedPort) {
    PtyInstrument instrument(Echo);
    Open(instrument);
    EXPECT_EQ(Write("*IDN?\n"), VI_SUCCESS);
    std::string reply;
    EXPECT_GE(Read(1000, reply), VI_SUCCESS);
    EXPECT_EQ(reply, "ZVDS,PTY-1,0,1.0\n");
    EXPECT_EQ(instrument.Commands(), std::vector<std::string>{"*IDN?"});
    char name[256] = {};
    EXPECT_EQ(Pyvisa().getAttribute(m_vi, kResourceName, name), VI_SUCCESS);
    // The reported name carries the device path, not the mapped "ASRL7".
    EXPECT_EQ(std::string(name), "ASRL" + instrument.Path() + "::INSTR");
}

TEST_F(PyvisaSessionTest, BytesPastTheCountWaitForTheNextRead) {
    PtyInstrument instrument([](const std::string&) { return std::string("#14ab\ncd"); });
    Open(instrument);
    // With END_NONE the line feed inside the reply does not end a read.
    ASSERT_EQ(Pyvisa().setAttribute(m_vi, VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE), VI_SUCCESS);
    ASSERT_EQ(Write("DATA?\n"), VI_SUCCESS);
    std::string first;
    std::string second;
    // The reply "#14ab\ncd" is 8 bytes. The first read takes "#1" and the second takes "4ab\ncd",
    // and both fill their count exactly, hence VI_SUCCESS_MAX_CNT.
    EXPECT_EQ(Read(2, first), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(Read(6, second), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(first + second, "#14ab\ncd") << "a byte 10 ends nothing with END_IN none";
}

TEST_F(PyvisaSessionTest, TimeOutKeepsTheBytesThatArrived) {
    PtyInstrument instrument([](const std::string&) { return std::string("12345"); });
    Open(instrument);
    // The reply "12345" has no line feed, so a read of 10 can only end by timing out after 300 ms,
    // and the five bytes already received must still come back.
    ASSERT_EQ(Pyvisa().setAttribute(m_vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    ASSERT_EQ(Write("PART?\n"), VI_SUCCESS);
    std::string data;
    EXPECT_EQ(Read(10, data), VI_ERROR_TMO);
    EXPECT_EQ(data, "12345");
}

// Each value lands in a variable of the attribute's VISA width, and not one
// byte further.
struct WidthCase {
    ViAttr attribute;
    size_t width;
    uint64_t expected;
    const char* why;
};

TEST_F(PyvisaSessionTest, AttributesAreWrittenAtTheirWidths) {
    PtyInstrument instrument(Echo);
    Open(instrument);
    const WidthCase cases[] = {
        {VI_ATTR_INTF_TYPE, 2, VI_INTF_ASRL, "ViUInt16, serial"},
        {VI_ATTR_TERMCHAR, 1, 10, "ViUInt8, line feed"},
        {VI_ATTR_TERMCHAR_EN, 2, VI_FALSE, "ViBoolean is 16 bits"},
        {VI_ATTR_TMO_VALUE, 4, kTimeoutMs, "ViUInt32"},
        {VI_ATTR_ASRL_END_IN, 2, VI_ASRL_END_TERMCHAR, "ViUInt16, pyvisa-py's default"},
    };
    for (const WidthCase& c : cases) {
        unsigned char value[16];
        // The 0xA5 fill marks every byte the call did not write. The first `width` bytes are read
        // back as the value, and any byte past them must still hold the fill.
        memset(value, 0xA5, sizeof value);
        EXPECT_EQ(Pyvisa().getAttribute(m_vi, c.attribute, value), VI_SUCCESS) << c.why;
        uint64_t got = 0;
        memcpy(&got, value, c.width);
        EXPECT_EQ(got, c.expected) << c.why;
        for (size_t i = c.width; i < sizeof value; ++i) {
            EXPECT_EQ(value[i], 0xA5) << c.why << ": byte " << i << " written";
        }
    }
}

TEST_F(PyvisaSessionTest, SettingsReachTheSession) {
    PtyInstrument instrument(Echo);
    Open(instrument);
    EXPECT_EQ(Pyvisa().setAttribute(m_vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
    ViBoolean enabled = 0;
    EXPECT_EQ(Pyvisa().getAttribute(m_vi, VI_ATTR_TERMCHAR_EN, &enabled), VI_SUCCESS);
    EXPECT_EQ(enabled, VI_TRUE);
    EXPECT_EQ(Pyvisa().setAttribute(m_vi, VI_ATTR_ASRL_BAUD, 19200), VI_SUCCESS);
    ViUInt32 baud = 0;
    EXPECT_EQ(Pyvisa().getAttribute(m_vi, VI_ATTR_ASRL_BAUD, &baud), VI_SUCCESS);
    EXPECT_EQ(baud, 19200u);
    // Refused as pyvisa-py refuses it, not raised.
    EXPECT_EQ(Pyvisa().setAttribute(m_vi, VI_ATTR_ASRL_FLOW_CNTRL, 8), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(Pyvisa().setAttribute(m_vi, VI_ATTR_INTF_TYPE, 1), VI_ERROR_ATTR_READONLY);
    ViUInt32 unknown = 0;
    // An attribute number the library does not know.
    EXPECT_EQ(Pyvisa().getAttribute(m_vi, 0x3FFF7777, &unknown), VI_ERROR_NSUP_ATTR);
}

TEST_F(PyvisaSessionTest, FlushDiscardsUnreadInput) {
    PtyInstrument instrument(Echo);
    Open(instrument);
    instrument.Send("stale reply\n");
    ViUInt32 waiting = 0;
    // Waits up to 500 rounds of 10 ms, about 5 s, for the sent bytes to show up in the available
    // count, because they reach the session's side of the line asynchronously.
    for (int i = 0; i < 500 && waiting == 0; ++i) {
        ASSERT_EQ(Pyvisa().getAttribute(m_vi, kAvailableBytes, &waiting), VI_SUCCESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(waiting, 0u);
    EXPECT_EQ(Pyvisa().flush(m_vi, kDiscardReadBuffer), VI_SUCCESS);
    EXPECT_EQ(Pyvisa().getAttribute(m_vi, kAvailableBytes, &waiting), VI_SUCCESS);
    EXPECT_EQ(waiting, 0u);
    // A new query then returns only its own reply, so nothing of "stale reply\n" was left to be
    // read ahead of it.
    ASSERT_EQ(Write("*IDN?\n"), VI_SUCCESS);
    std::string reply;
    EXPECT_GE(Read(1000, reply), VI_SUCCESS);
    EXPECT_EQ(reply, "ZVDS,PTY-1,0,1.0\n");
}

TEST_F(PyvisaSessionTest, ClosedAndUnknownSessionsAreInvalidObjects) {
    PtyInstrument instrument(Echo);
    Open(instrument);
    EXPECT_EQ(Pyvisa().close(m_vi), VI_SUCCESS);
    const ViSession closed = m_vi;
    // Cleared so that TearDown does not close the handle a second time.
    m_vi = 0;
    std::string data;
    ViByte byte = 0;
    // Starts at 7 to check that a failed read resets the count to 0.
    ViUInt32 count = 7;
    EXPECT_EQ(Pyvisa().read(closed, &byte, 1, &count), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Pyvisa().write(closed, &byte, 1, &count), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Pyvisa().close(closed), VI_ERROR_INV_OBJECT);
    ViUInt16 type = 0;
    EXPECT_EQ(Pyvisa().getAttribute(closed, VI_ATTR_INTF_TYPE, &type), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Pyvisa().setAttribute(closed, VI_ATTR_TMO_VALUE, 1), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(Pyvisa().flush(closed, kDiscardReadBuffer), VI_ERROR_INV_OBJECT);
    ViSession vi = 0;
    // A closed session handle passed where a resource manager belongs.
    EXPECT_EQ(Pyvisa().open(closed, "ASRL/dev/null::INSTR", VI_NO_LOCK, 0, &vi),
              VI_ERROR_INV_OBJECT)
        << "not a resource manager";
}

// Failures in Python or pyserial come back as error statuses.
TEST_F(PyvisaSessionTest, OpenFailuresAreStatuses) {
    ViSession vi = 0;
    // Port 9 is mapped to a path with no device. The open must return a negative status, and the
    // last-error text must name that path.
    setenv("ZVDS_SERIAL_9", "/dev/zvds-no-such-port", 1);
    EXPECT_LT(Pyvisa().open(m_rm, "ASRL9::INSTR", VI_NO_LOCK, 0, &vi), VI_SUCCESS);
    char text[512] = {};
    EXPECT_GT(Pyvisa().lastError(text, sizeof text), 0u);
    EXPECT_NE(std::string(text).find("zvds-no-such-port"), std::string::npos) << text;
    EXPECT_EQ(Pyvisa().open(m_rm, "NOT A RESOURCE", VI_NO_LOCK, 0, &vi), VI_ERROR_INV_RSRC_NAME);
    EXPECT_EQ(Pyvisa().open(m_rm, nullptr, VI_NO_LOCK, 0, &vi), VI_ERROR_INV_RSRC_NAME);
}

TEST_F(PyvisaSessionTest, FindListWalksToItsEnd) {
    ViObject list = 0;
    ViUInt32 count = 0;
    char name[256] = {};
    // The pattern matches any instrument, so the outcome depends on the machine's ports. Both the
    // nothing-found branch and the found branch are checked.
    const ViStatus status = Pyvisa().findRsrc(m_rm, "?*::INSTR", &list, &count, name);
    if (status == VI_ERROR_RSRC_NFOUND) {
        EXPECT_EQ(count, 0u) << "a machine without serial ports finds nothing";
        return;
    }
    ASSERT_EQ(status, VI_SUCCESS);
    ASSERT_GE(count, 1u);
    EXPECT_NE(std::string(name), "");
    // findRsrc already returned the first name, so count − 1 further calls walk to the end. One
    // more call must report nothing found, and after the close the list is no longer a valid
    // object.
    for (ViUInt32 i = 1; i < count; ++i) {
        EXPECT_EQ(Pyvisa().findNext(list, name), VI_SUCCESS);
    }
    EXPECT_EQ(Pyvisa().findNext(list, name), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(Pyvisa().close(list), VI_SUCCESS);
    EXPECT_EQ(Pyvisa().findNext(list, name), VI_ERROR_INV_OBJECT);
}

TEST_F(PyvisaSessionTest, ConcurrentCallersEachGetTheirOwnReplies) {
    constexpr int kThreads = 3;
    constexpr int kQueries = 20;
    std::vector<std::unique_ptr<PtyInstrument>> instruments;
    std::vector<ViSession> sessions;
    for (int t = 0; t < kThreads; ++t) {
        instruments.push_back(std::make_unique<PtyInstrument>([t](const std::string& command) {
            // Each instrument stamps replies with its thread number, so a reply delivered to the
            // wrong caller fails the comparison.
            return command + " from " + std::to_string(t) + "\n";
        }));
        // Ports 20 to 22 use separate variables. m_vi is cleared so that TearDown leaves these
        // sessions to the closes at the end of the test.
        Open(*instruments.back(), 20 + t);
        sessions.push_back(m_vi);
        m_vi = 0;
    }
    std::vector<int> good(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int q = 0; q < kQueries; ++q) {
                const std::string command = "Q" + std::to_string(q) + "\n";
                ViUInt32 n = 0;
                if (Pyvisa().write(sessions[t], reinterpret_cast<const ViByte*>(command.data()),
                                   static_cast<ViUInt32>(command.size()), &n) < 0) {
                    // A failed write is skipped and simply not counted as good.
                    continue;
                }
                char buffer[64] = {};
                // 63 of the 64 bytes leave the buffer zero-terminated. Only an exact match of the
                // reply counts.
                if (Pyvisa().read(sessions[t], reinterpret_cast<ViByte*>(buffer), 63, &n) >= 0 &&
                    std::string(buffer, n) ==
                        "Q" + std::to_string(q) + " from " + std::to_string(t) + "\n") {
                    ++good[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(good[t], kQueries) << "thread " << t;
        EXPECT_EQ(Pyvisa().close(sessions[t]), VI_SUCCESS);
    }
}

}  // namespace
