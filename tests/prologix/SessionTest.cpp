// The adapter library's VISA functions against the simulated adapter with the
// bench behind it, on a pseudo-terminal and on TCP: GPIB semantics as a VISA
// user expects them from a GPIB board, without a time-out waited in a good
// transfer (the adapter counts the ones it waits).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Instrument.h"
#include "Process.h"
#include "PrologixLibrary.h"
#include "ScriptedInstrument.h"
#include "ServedAdapter.h"

namespace {

using ztest::Link;
using ztest::MillisecondsSince;
using ztest::Prologix;
using Clock = std::chrono::steady_clock;

// Sends back what it got: "B..." as a definite-length block and a line feed,
// "R..." as it is (binary of unknown length).
class Echo : public zsim::Instrument {
protected:
    // The first byte picks the reply and the rest is the payload: "Bxyz" has 3 bytes, one length
    // digit, so the block is "#13xyz" with a line feed after. Other first bytes get no reply.
    void Handle(const std::string& message) override {
        const std::string payload = message.substr(1);
        if (message[0] == 'B') {
            const std::string length = std::to_string(payload.size());
            SendBlock("#" + std::to_string(length.size()) + length + payload, "\n");
        } else if (message[0] == 'R') {
            Send(payload);
        }
    }
};

// The fixture's own instruments; address 5 answers *IDN? as the scope and 9 answers nothing, as
// the tests below rely on.
constexpr int kEcho = 7;
constexpr int kScripted = 8;

// Every byte value, the ones the adapter's escaping and end byte touch most.
std::string AwkwardBytes(size_t size) {
    // Every third byte is its index cut to a char, and since 3 and 256 share no factor, 766 bytes
    // or more hold all 256 values. The others cycle through the table: i = 0, 1, 2, 3 give 0, CR,
    // ESC, 3.
    const char awkward[] = {10, 13, 27, 43, 4, 0, char(0xFF), 10, 10, 13};
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = i % 3 == 0 ? static_cast<char>(i) : awkward[i % sizeof awkward];
    }
    return bytes;
}

// Each test runs once per link from Links(), with a freshly served adapter and its own resource
// manager.
class SessionTest : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override {
        // Without the library every test here fails at once, naming the path it tried.
        ASSERT_TRUE(Prologix().loaded) << "cannot load " << ZVDS_PROLOGIX_PATH;
        Serve({});
    }

    void Serve(zsim::AdapterServer::Options options) {
        // reset builds the new adapter before dropping the old, whose destructor clears
        // ZVDS_PROLOGIX; Start runs after and sets it again for the new one.
        adapter.reset(new ztest::ServedAdapter);
        adapter->Start(GetParam(), options);
        scripted = std::make_shared<zsim::ScriptedInstrument>();
        // Two lines in one message, for reads that stop at the termination character.
        scripted->On("TWO?", "A\nB\n");
        adapter->Server().WithAdapter([this](zsim::SimulatedAdapter& a) {
            a.Attach(kEcho, std::make_shared<Echo>());
            a.Attach(kScripted, scripted);
        });
        // rm is overwritten here, so a test that serves again closes the old manager first.
        ASSERT_EQ(V().openDefaultRM(&rm), VI_SUCCESS);
    }

    void TearDown() override {
        // rm stays 0 when SetUp stopped before a manager was opened.
        if (rm != 0) {
            V().close(rm);  // its sessions with it: the adapter is let go
        }
    }

    static const zvds::VisaApi& V() { return Prologix().visa; }

    ViSession Open(int address) {
        ViSession vi = 0;
        // EXPECT, not ASSERT: a failed open still returns, with vi 0, and the test goes on.
        EXPECT_EQ(
            V().open(rm, ("GPIB0::" + std::to_string(address) + "::INSTR").c_str(), 0, 0, &vi),
            VI_SUCCESS)
            << address;
        return vi;
    }

    ViStatus Write(ViSession vi, const std::string& bytes) {
        ViUInt32 written = 0;
        const ViStatus status = V().write(vi, reinterpret_cast<ViConstBuf>(bytes.data()),
                                          static_cast<ViUInt32>(bytes.size()), &written);
        // A write counts as all or nothing: the whole size on any success status, zero on an
        // error.
        EXPECT_EQ(written, status >= VI_SUCCESS ? bytes.size() : 0u);
        return status;
    }

    std::string Read(ViSession vi, ViStatus& status, size_t count = 65536) {
        std::string buffer(count, '\0');
        ViUInt32 received = 0;
        status = V().read(vi, reinterpret_cast<ViBuf>(&buffer[0]), static_cast<ViUInt32>(count),
                          &received);
        // Trimmed to what came, so a reply cut short by the count or a time-out still compares
        // byte for byte.
        buffer.resize(received);
        return buffer;
    }

    std::string Query(ViSession vi, const std::string& command) {
        ViStatus status = VI_SUCCESS;
        EXPECT_EQ(Write(vi, command), VI_SUCCESS) << command;
        const std::string reply = Read(vi, status);
        // VISA's other success codes are positive, so a read ended by the termination character or
        // the count passes too.
        EXPECT_GE(status, VI_SUCCESS) << command;
        return reply;
    }

    std::unique_ptr<ztest::ServedAdapter> adapter;
    std::shared_ptr<zsim::ScriptedInstrument> scripted;
    ViSession rm = 0;
};

TEST_P(SessionTest, IdentifiesAnInstrumentWithoutATimeOut) {
    const ViSession vi = Open(5);
    // The identity follows a five-byte header, so it is found at offset 5.
    EXPECT_EQ(Query(vi, "*IDN?").find("TEKTRONIX,TDS 320,"), 5u);
    // Zero: the reply's end was told without the adapter waiting out a time-out.
    EXPECT_EQ(adapter->TimeoutsWaited(), 0u);
    ViUInt16 type = 0, primary = 0;
    // The session reports GPIB and the primary address taken from its name.
    EXPECT_EQ(V().getAttribute(vi, VI_ATTR_INTF_TYPE, &type), VI_SUCCESS);
    EXPECT_EQ(V().getAttribute(vi, VI_ATTR_GPIB_PRIMARY_ADDR, &primary), VI_SUCCESS);
    EXPECT_EQ(type, VI_INTF_GPIB);
    EXPECT_EQ(primary, 5);
}

TEST_P(SessionTest, FindsWhatAnswersASerialPollInAFewSeconds) {
    const auto start = Clock::now();
    ViFindList list = 0;
    ViUInt32 count = 0;
    char name[VI_FIND_BUFLEN] = {};
    // The first match comes back in name, the rest through findNext until it fails.
    ASSERT_EQ(Prologix().findRsrc(rm, "GPIB?*INSTR", &list, &count, name), VI_SUCCESS);
    std::vector<std::string> found = {name};
    while (Prologix().findNext(list, name) == VI_SUCCESS) {
        found.push_back(name);
    }
    // The whole search, polls included, stays under five seconds.
    EXPECT_LT(MillisecondsSince(start), 5000);
    const std::vector<std::string> expected = {
        "GPIB0::1::INSTR", "GPIB0::2::INSTR", "GPIB0::3::INSTR", "GPIB0::4::INSTR",
        "GPIB0::5::INSTR", "GPIB0::6::INSTR", "GPIB0::7::INSTR", "GPIB0::8::INSTR"};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(count, expected.size());
    // Each empty address cost one poll's time-out, nothing else.
    EXPECT_EQ(adapter->TimeoutsWaited(), 31 - expected.size());
    EXPECT_EQ(V().close(list), VI_SUCCESS);
    // A search for what this library has not (serial ports) polls nothing.
    EXPECT_EQ(Prologix().findRsrc(rm, "ASRL?*INSTR", &list, &count, name), VI_ERROR_RSRC_NFOUND);
    // Unchanged from the count above.
    EXPECT_EQ(adapter->TimeoutsWaited(), 31 - expected.size());
}

TEST_P(SessionTest, AnAddressWhereNothingAnswersFailsAtOnce) {
    const auto start = Clock::now();
    ViSession vi = 0;
    // Nothing answers at 9: not found, after one poll's time-out and well under a second.
    EXPECT_EQ(V().open(rm, "GPIB0::9::INSTR", 0, 0, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_LT(MillisecondsSince(start), 1000);
    EXPECT_EQ(adapter->TimeoutsWaited(), 1u);  // one serial poll's
    // Another interface type is not found, while address 31 is an invalid name, as ParseResource's
    // Absent and Invalid cases have them.
    EXPECT_EQ(V().open(rm, "ASRL1::INSTR", 0, 0, &vi), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(V().open(rm, "GPIB0::31::INSTR", 0, 0, &vi), VI_ERROR_INV_RSRC_NAME);
}

TEST_P(SessionTest, CarriesEveryByteBothWays) {
    const ViSession vi = Open(kEcho);
    const std::string payload = AwkwardBytes(4096);
    ViStatus status = VI_SUCCESS;
    ASSERT_EQ(Write(vi, "B" + payload), VI_SUCCESS);
    // Four length digits, so "#4" then "4096", the payload and the line feed.
    EXPECT_EQ(Read(vi, status), "#44096" + payload + "\n");
    EXPECT_EQ(status, VI_SUCCESS);
    // Binary of unknown length: the end byte's own quiet tells the end.
    ASSERT_EQ(Write(vi, "R" + payload), VI_SUCCESS);
    EXPECT_EQ(Read(vi, status), payload);
    EXPECT_EQ(status, VI_SUCCESS);
    // Neither the block nor the raw reply waited out a time-out.
    EXPECT_EQ(adapter->TimeoutsWaited(), 0u);
}

TEST_P(SessionTest, ACountShortOfTheMessageLeavesTheRestForTheNextRead) {
    const ViSession vi = Open(kEcho);
    const std::string payload = AwkwardBytes(1000);
    const std::string whole = "#41000" + payload + "\n";
    ASSERT_EQ(Write(vi, "B" + payload), VI_SUCCESS);
    ViStatus status = VI_SUCCESS;
    // Ten bytes fill the count before the message ends; the rest stays for the next read.
    const std::string first = Read(vi, status, 10);
    EXPECT_EQ(status, VI_SUCCESS_MAX_CNT);
    const std::string rest = Read(vi, status);
    EXPECT_EQ(status, VI_SUCCESS);
    // Split at the count, the two reads rebuild the reply exactly.
    EXPECT_EQ(first + rest, whole);
    // A count that ends just where the message does: END with the last byte.
    ASSERT_EQ(Write(vi, "B" + payload), VI_SUCCESS);
    EXPECT_EQ(Read(vi, status, whole.size()), whole);
    EXPECT_GE(status, VI_SUCCESS);
}

TEST_P(SessionTest, TheTerminationCharacterEndsAReadWhereItIsOn) {
    const ViSession vi = Open(kScripted);
    // With the termination character on at its default line feed, each read stops after one line
    // of the two-line reply.
    ASSERT_EQ(V().setAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
    ViStatus status = VI_SUCCESS;
    ASSERT_EQ(Write(vi, "TWO?"), VI_SUCCESS);
    EXPECT_EQ(Read(vi, status), "A\n");
    EXPECT_EQ(status, VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(Read(vi, status), "B\n");
    EXPECT_EQ(status, VI_SUCCESS_TERM_CHAR);
    ASSERT_EQ(V().setAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_FALSE), VI_SUCCESS);
    // Off again, one read takes the whole message through to its end.
    EXPECT_EQ(Query(vi, "TWO?"), "A\nB\n");
    EXPECT_EQ(adapter->TimeoutsWaited(), 0u);
}

TEST_P(SessionTest, ANewMessageDropsWhatWasNotRead) {
    const ViSession vi = Open(kEcho);
    ASSERT_EQ(Write(vi, "B" + AwkwardBytes(3000)), VI_SUCCESS);
    ViStatus status = VI_SUCCESS;
    Read(vi, status, 10);
    ASSERT_EQ(status, VI_SUCCESS_MAX_CNT);
    // The new message dropped the unread rest, so this read gets only its reply: 3 bytes, one
    // length digit, "#13xyz".
    EXPECT_EQ(Query(vi, "Bxyz"), "#13xyz\n");
    // viFlush throws the rest away too.
    ASSERT_EQ(Write(vi, "B" + AwkwardBytes(3000)), VI_SUCCESS);
    Read(vi, status, 10);
    // VI_READ_BUF_DISCARD drops the unread rest without a new write first.
    EXPECT_EQ(V().flush(vi, VI_READ_BUF_DISCARD), VI_SUCCESS);
    EXPECT_EQ(Query(vi, "Bq"), "#11q\n");
    EXPECT_EQ(adapter->TimeoutsWaited(), 0u);
}

TEST_P(SessionTest, TwoInstrumentsReadAlternatelyOnOneAdapter) {
    const ViSession scope = Open(5);
    const ViSession echo = Open(kEcho);
    const std::string payload = AwkwardBytes(2000);
    // Three rounds alternate a short text reply at 5 with a 2000-byte block at kEcho.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(Query(scope, "*IDN?").find("TEKTRONIX,TDS 320,"), 5u);
        EXPECT_EQ(Query(echo, "B" + payload), "#42000" + payload + "\n");
    }
    // A reply half read on one address waits there while the other is asked.
    ASSERT_EQ(Write(echo, "B" + payload), VI_SUCCESS);
    ViStatus status = VI_SUCCESS;
    const std::string first = Read(echo, status, 100);
    EXPECT_EQ(status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(Query(scope, "*IDN?").find("TEKTRONIX,TDS 320,"), 5u);
    EXPECT_EQ(first + Read(echo, status), "#42000" + payload + "\n");
    EXPECT_EQ(status, VI_SUCCESS);
    // And from two threads at once, each with its own session.
    std::vector<std::thread> threads;
    // One tally per thread, each written only by its own thread and read after both are joined.
    int wrong[2] = {0, 0};
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // Thread 0 queries the scope; thread 1 expects its payload back: "thread" + i is 7
                // bytes up to i = 9 and 8 from 10, so i = 12 gives "#18thread12" and a line feed.
                if (t == 0 ? Query(scope, "*IDN?").find("TEKTRONIX,TDS 320,") != 5
                           : Query(echo, "Bthread" + std::to_string(i)) !=
                                 "#1" + std::to_string(7 + (i > 9)) + "thread" + std::to_string(i) +
                                     "\n") {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(wrong[0] + wrong[1], 0);
    EXPECT_EQ(adapter->TimeoutsWaited(), 0u);
}

TEST_P(SessionTest, ATimeOutGivesWhatCameAndTheNextQueryIsGood) {
    const ViSession vi = Open(5);
    // A 300 ms time-out keeps the failing read short.
    ASSERT_EQ(V().setAttribute(vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    ASSERT_EQ(Write(vi, "NOSUCH?"), VI_SUCCESS);  // the scope answers nothing
    auto start = Clock::now();
    ViStatus status = VI_SUCCESS;
    EXPECT_EQ(Read(vi, status), "");
    EXPECT_EQ(status, VI_ERROR_TMO);
    // The read lasts at least the time-out and less than a second beyond it.
    EXPECT_GE(MillisecondsSince(start), 300);
    EXPECT_LT(MillisecondsSince(start), 1300);
    start = Clock::now();
    EXPECT_EQ(Query(vi, "*IDN?").find("TEKTRONIX,TDS 320,"), 5u);
    // The next query is answered within a second, with nothing of the failed one in its way.
    EXPECT_LT(MillisecondsSince(start), 1000);
}

TEST_P(SessionTest, PutsAnAdapterInAKnownStateWhateverWasSaved) {
    // Closed first, since Serve opens a new manager into rm and TearDown closes only that one.
    V().close(rm);
    zsim::AdapterServer::Options options;
    zsim::AdapterSettings& saved = options.saved;
    // Settings saved in the adapter before the library reaches it, plus stale bytes waiting on the
    // line; the queries below must work regardless.
    saved.mode = 0;
    saved.address = 9;
    saved.autoRead = 1;
    saved.eoi = 0;
    saved.eos = 0;
    saved.eotEnable = 1;
    saved.eotChar = 10;
    saved.readTimeoutMs = 3000;
    // The length is given so the string keeps its NUL byte.
    options.stale = std::string("*IDN TEKTRONIX,STALE\r\n\x04\0#41000", 26);
    Serve(options);
    const auto start = Clock::now();
    const ViSession vi = Open(5);
    EXPECT_EQ(Query(vi, "*IDN?").find("TEKTRONIX,TDS 320,"), 5u);
    EXPECT_EQ(Query(vi, "*IDN?").find("TEKTRONIX,TDS 320,"), 5u);
    // Below the saved read time-out of 3000 ms, so that was never waited out.
    EXPECT_LT(MillisecondsSince(start), 2000);
    EXPECT_EQ(adapter->TimeoutsWaited(), 0u);
    // What the user saved stays saved.
    zsim::AdapterSettings after;
    // The settings the adapter keeps saved are left as they were by the session's setup.
    adapter->Server().WithAdapter([&](zsim::SimulatedAdapter& a) { after = a.Saved(); });
    EXPECT_EQ(after.mode, 0);
    EXPECT_EQ(after.autoRead, 1);
    EXPECT_EQ(after.eotChar, 10);
    EXPECT_EQ(after.address, 9);
}

TEST_P(SessionTest, AnAdapterGoneInTheMiddleOfABlockFailsAndIsBackForTheNextRead) {
    const ViSession vi = Open(kEcho);
    const std::string payload = AwkwardBytes(4000);
    // The link drops partway through any reply longer than 1000 bytes; this one is 4007.
    adapter->Server().HangUpInReplyLongerThan(1000);
    const auto start = Clock::now();
    ViStatus status = VI_SUCCESS;
    ASSERT_EQ(Write(vi, "B" + payload), VI_SUCCESS);
    const std::string part = Read(vi, status);
    // The read fails with the connection lost and hands back what came, fewer bytes than the
    // payload.
    EXPECT_EQ(status, VI_ERROR_CONN_LOST);
    EXPECT_LT(part.size(), payload.size());
    // The loss shows within two seconds, not after a time-out.
    EXPECT_LT(MillisecondsSince(start), 2000);
    // The next use connects again and sets the adapter up anew.
    EXPECT_EQ(Query(vi, "B" + payload), "#44000" + payload + "\n");
    EXPECT_EQ(adapter->TimeoutsWaited(), 0u);
}

TEST_P(SessionTest, AnAdapterGoneBetweenCallsFailsOneAndIsBackForTheNext) {
    const ViSession vi = Open(5);
    EXPECT_EQ(Query(vi, "*IDN?").find("TEKTRONIX,TDS 320,"), 5u);
    adapter->Server().HangUpAfter(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server's next step
    // The loss shows at the next call, as it happened; the one after connects anew.
    EXPECT_EQ(Write(vi, "*IDN?"), VI_ERROR_CONN_LOST);
    EXPECT_EQ(Query(vi, "*IDN?").find("TEKTRONIX,TDS 320,"), 5u);
}

TEST_P(SessionTest, ASecondProgramIsRefusedWithItsReason) {
    const ViSession vi = Open(5);
    EXPECT_EQ(Query(vi, "*IDN?").find("TEKTRONIX,TDS 320,"), 5u);
    const std::string folder = ztest::FreshFolder("prologix-second-program") + "/doctor";
    // Runs the tool as its own process while this one holds the adapter; stdout and stderr go to
    // the two files.
    const int status = ztest::RunProgram(ZVDS_TOOL_PATH, {"doctor", "--visa", "prologix"},
                                         folder + ".out", folder + ".err");
    std::stringstream text;
    text << std::ifstream(folder + ".out").rdbuf();
    const std::string report = text.str();
    // Exit status 1, with reason text that differs by link.
    EXPECT_EQ(status, 1) << report;
    EXPECT_NE(report.find(GetParam() == Link::Pty ? "in use by another program"
                                                  : "serves one program at a time"),
              std::string::npos)
        << report;
    // A plug-in's open through zvds says why it cannot have the adapter.
    const int probed =
        ztest::RunProgram(ZVDS_TOOL_PATH, {"probe", "tds300", "DEV5", "--visa", "prologix"},
                          folder + ".out", folder + ".err");
    std::stringstream said;
    said << std::ifstream(folder + ".err").rdbuf();
    EXPECT_EQ(probed, 1);
    EXPECT_NE(said.str().find("--visa prologix: no adapter reached: "), std::string::npos)
        << said.str();
    // This program's session is still good.
    EXPECT_EQ(Query(vi, "*IDN?").find("TEKTRONIX,TDS 320,"), 5u);
}

TEST_P(SessionTest, DoctorNamesTheAdapterItReachedAndItsVersion) {
    const std::string folder = ztest::FreshFolder("prologix-doctor") + "/doctor";
    ztest::RunProgram(ZVDS_TOOL_PATH, {"doctor", "--visa", "prologix"}, folder + ".out",
                      folder + ".err");
    std::stringstream text;
    text << std::ifstream(folder + ".out").rdbuf();
    // The report names the address from ZVDS_PROLOGIX, where it came from, and the version the
    // adapter answered.
    EXPECT_NE(text.str().find("    adapter: reached " + adapter->where +
                              " (named by ZVDS_PROLOGIX), which answers ++ver with \"" +
                              zsim::SimulatedAdapter::Version() + "\""),
              std::string::npos)
        << text.str();
}

TEST_P(SessionTest, KeepsTheAttributesAVisaUserSets) {
    const ViSession vi = Open(5);
    // Sets run in order, so the refused TERMCHAR and TERMCHAR_EN values leave the earlier accepted
    // ones: 256 does not fit a byte, 2 is no boolean.
    const struct {
        ViAttr attribute;
        ViAttrState value;
        ViStatus status;
    } sets[] = {
        {VI_ATTR_TMO_VALUE, 10000, VI_SUCCESS},
        {VI_ATTR_TERMCHAR, '\r', VI_SUCCESS},
        {VI_ATTR_TERMCHAR, 256, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_TERMCHAR_EN, VI_TRUE, VI_SUCCESS},
        {VI_ATTR_TERMCHAR_EN, 2, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_GPIB_READDR_EN, VI_FALSE, VI_SUCCESS},
        {VI_ATTR_INTF_TYPE, VI_INTF_ASRL, VI_ERROR_ATTR_READONLY},
        {VI_ATTR_ASRL_BAUD, 9600, VI_ERROR_NSUP_ATTR},
    };
    for (const auto& s : sets) {
        EXPECT_EQ(V().setAttribute(vi, s.attribute, s.value), s.status) << std::hex << s.attribute;
    }
    // timeout is reused as the buffer for the baud read below, whose status alone is checked.
    ViUInt32 timeout = 0;
    ViByte termChar = 0;
    ViUInt16 enabled = 0;
    EXPECT_EQ(V().getAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(V().getAttribute(vi, VI_ATTR_TERMCHAR, &termChar), VI_SUCCESS);
    EXPECT_EQ(V().getAttribute(vi, VI_ATTR_TERMCHAR_EN, &enabled), VI_SUCCESS);
    EXPECT_EQ(timeout, 10000u);
    EXPECT_EQ(termChar, '\r');
    EXPECT_EQ(enabled, VI_TRUE);
    EXPECT_EQ(V().getAttribute(vi, VI_ATTR_ASRL_BAUD, &timeout), VI_ERROR_NSUP_ATTR);
    // 0x4321 is a handle no call here opened.
    EXPECT_EQ(V().getAttribute(0x4321, VI_ATTR_TMO_VALUE, &timeout), VI_ERROR_INV_OBJECT);
}

// Each instance is named by its link, pty or tcp.
INSTANTIATE_TEST_SUITE_P(Links, SessionTest, ::testing::ValuesIn(ztest::Links()),
                         [](const ::testing::TestParamInfo<Link>& info) {
                             return std::string(ztest::LinkName(info.param));
                         });

// Without an adapter named anywhere: a status that says so, and the report's words.
TEST(SessionWithoutAdapterTest, SaysWhereToNameTheAdapter) {
    ASSERT_TRUE(Prologix().loaded);
    ztest::SetEnvironment("ZVDS_PROLOGIX", nullptr);
    ViSession rm = 0, vi = 0;
    ASSERT_EQ(Prologix().visa.openDefaultRM(&rm), VI_SUCCESS);
    EXPECT_EQ(Prologix().visa.open(rm, "GPIB0::5::INSTR", 0, 0, &vi), VI_ERROR_INTF_NUM_NCONFIG);
    char report[1024] = "";
    // report returns 0 and fills the text, whose words tell the user the variable is unset.
    EXPECT_EQ(Prologix().report(report, sizeof report), 0);
    EXPECT_NE(std::string(report).find("ZVDS_PROLOGIX is not set"), std::string::npos) << report;

    ztest::SetEnvironment("ZVDS_PROLOGIX", "127.0.0.1:1");  // nothing listens there
    // An adapter named but not reached gives not found rather than not configured.
    EXPECT_EQ(Prologix().visa.open(rm, "GPIB0::5::INSTR", 0, 0, &vi), VI_ERROR_RSRC_NFOUND);
    // Unset again so no later test inherits a dead address.
    ztest::SetEnvironment("ZVDS_PROLOGIX", nullptr);
    Prologix().visa.close(rm);
}

}  // namespace
