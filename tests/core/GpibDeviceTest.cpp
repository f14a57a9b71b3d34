// The session class over the simulated VISA library: settings, framing of
// commands, text and binary reads, termination character, hand-over.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "GpibDevice.h"
#include "GpibException.h"
#include "SimFixture.h"

namespace {

using zsim::Call;
using ztest::Dialogue;

// Runs fn and returns the message number it raised, 0 if none.
template <class Fn>
int32_t Raised(Fn&& fn) {
    // Exceptions are thrown as pointers. The helper reads m_nError, then calls Delete on the
    // object before returning the number.
    try {
        fn();
    } catch (CGpibException* e) {
        const int32_t n = e->m_nError;
        e->Delete();
        return n;
    }
    return 0;
}

// Three instruments, one for each interface kind: GPIB, serial and TCPIP.
class GpibDeviceTest : public ztest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        for (const char* resource : {"GPIB0::5", "ASRL1", "TCPIP0::10.0.0.9::INSTR"}) {
            auto instrument = std::make_shared<zsim::ScriptedInstrument>();
            zsim::AddInstrument(resource, instrument);
            instruments_[resource] = instrument;
        }
        // The default resource manager is opened before the transcript is cleared, so its calls
        // stay out of every test's expected dialogue.
        zvds::EnsureDefaultResourceManager();
        zsim::ClearTranscript();
    }

    zsim::ScriptedInstrument& At(const char* resource) { return *instruments_[resource]; }

    void Connect(CGpibDevice& device, const char* resource, int32_t stopBits = 0,
                 bool handshake = false) {
        // Only the stop-bit code and the handshake vary between tests; the other arguments stay 0,
        // 8 and 10000.
        device.Connect(resource, 0, 8, stopBits, handshake, 10000);
    }

    std::map<std::string, std::shared_ptr<zsim::ScriptedInstrument>> instruments_;
};

// The port keeps its configured line speed: no VI_ATTR_ASRL_BAUD.
TEST_F(GpibDeviceTest, ConnectSerialMakesSixSettingsInOrder) {
    // After the open and two attribute reads, a serial line gets five line settings, then the same
    // 10000 setting GPIB gets: six in all. Flow control comes first, 6 here because there is no
    // handshake.
    CGpibDevice device;
    Connect(device, "ASRL1");
    EXPECT_EQ(Dialogue(zsim::Transcript()),
              (std::vector<std::string>{
                  "viOpen \"ASRL1\"", "viGetAttribute 0x3FFF0171", "viGetAttribute 0x3FFF0176",
                  "viSetAttribute 0x3FFF0025=6", "viSetAttribute 0x3FFF0023=0",
                  "viSetAttribute 0x3FFF0022=8", "viSetAttribute 0x3FFF0024=10",
                  "viSetAttribute 0x3FFF0018=10", "viSetAttribute 0x3FFF001A=10000"}));
    EXPECT_EQ(device.InterfaceType(), VI_INTF_ASRL);
    // "ASRL1" gives interface number 1.
    EXPECT_EQ(device.InterfaceNumber(), 1);
}

TEST_F(GpibDeviceTest, ConnectGpibSetsOnlyTheTimeout) {
    CGpibDevice device;
    EXPECT_TRUE(device.Connect("GPIB0::5", 0, 8, 0, false, 10000));
    EXPECT_EQ(
        Dialogue(zsim::Transcript()),
        (std::vector<std::string>{"viOpen \"GPIB0::5\"", "viGetAttribute 0x3FFF0171",
                                  "viGetAttribute 0x3FFF0176", "viSetAttribute 0x3FFF001A=10000"}));
    // ResourceName keeps the string that was passed to Connect.
    EXPECT_EQ(device.ResourceName(), "GPIB0::5");
}

TEST_F(GpibDeviceTest, ConnectOtherInterfaceMakesNoSetting) {
    CGpibDevice device;
    // A TCPIP resource gets no setting at all, not even the 10000.
    Connect(device, "TCPIP0::10.0.0.9::INSTR");
    EXPECT_TRUE(ztest::Only(zsim::Transcript(), Call::SetAttribute).empty());
}

TEST_F(GpibDeviceTest, StopBitCodesAndHandshake) {
    struct Case {
        int32_t code;
        bool handshake;
        ViAttrState stopBits;
        ViAttrState flow;
    };
    // Stop-bit codes 0, 1 and 2 map to 10, 15 and 20, and the handshake turns flow control from 6
    // to 7. Detach(false) returns the session still open, so the simulator can report its
    // attribute.
    for (const Case& c : {Case{0, false, 10, 6}, Case{1, false, 15, 6}, Case{2, true, 20, 7}}) {
        CGpibDevice device;
        Connect(device, "ASRL1", c.code, c.handshake);
        ViAttrState value = 0;
        ASSERT_TRUE(zsim::SessionAttribute(device.Detach(false), VI_ATTR_ASRL_STOP_BITS, value));
        EXPECT_EQ(value, c.stopBits) << "code " << c.code;
    }
    // The flow-control value is the first setting of each connection.
    std::vector<ViAttrState> flows;
    // Gathers the flow-control value of each of the three connections, in connection order.
    for (const auto& r : ztest::Only(zsim::Transcript(), Call::SetAttribute)) {
        if (r.attribute == VI_ATTR_ASRL_FLOW_CNTRL) {
            flows.push_back(r.value);
        }
    }
    EXPECT_EQ(flows, (std::vector<ViAttrState>{6, 6, 7}));
}

TEST_F(GpibDeviceTest, OpenFailureRaises1220) {
    CGpibDevice device;
    // An unregistered GPIB address and an empty resource both raise 1220.
    EXPECT_EQ(Raised([&] { Connect(device, "GPIB0::9"); }), 1220);
    EXPECT_EQ(Raised([&] { Connect(device, ""); }), 1220);
}

TEST_F(GpibDeviceTest, SerialCommandsGetOneLineFeed) {
    CGpibDevice serial, gpib;
    Connect(serial, "ASRL1");
    Connect(gpib, "GPIB0::5");
    // A serial command gets exactly one "\n", even when it is empty or 1000 characters long. A
    // GPIB command goes out as given.
    serial.WriteString("*IDN?");
    serial.WriteString("");
    gpib.WriteString("*IDN?");
    gpib.WriteString("");
    const std::string longCommand(1000, 'x');
    serial.WriteString(longCommand);
    EXPECT_EQ(At("ASRL1").Received(),
              (std::vector<std::string>{"*IDN?\n", "\n", longCommand + "\n"}));
    EXPECT_EQ(At("GPIB0::5").Received(), (std::vector<std::string>{"*IDN?", ""}));
}

TEST_F(GpibDeviceTest, AttachedSessionLearnsItsInterface) {
    CGpibDevice opener;
    Connect(opener, "ASRL1");
    const int32_t handle = opener.GetSession();
    opener.Detach(false);
    CGpibDevice later;
    EXPECT_TRUE(later.Attach(handle));
    // A session that was attached rather than connected has no resource name. It still learns from
    // the session that it is serial, so its command gets the line feed.
    EXPECT_EQ(later.ResourceName(), "");
    later.WriteString("MOD?");
    EXPECT_EQ(At("ASRL1").Received().back(), "MOD?\n");
}

TEST_F(GpibDeviceTest, NoSessionRaises1232ForEveryTransfer) {
    CGpibDevice device;
    // Attach(0) fails. Every transfer then raises 1232 before any VISA call.
    EXPECT_FALSE(device.Attach(0));
    std::string reply;
    char buffer[4];
    EXPECT_EQ(Raised([&] { device.WriteString("X"); }), 1232);
    EXPECT_EQ(Raised([&] { device.WriteBytes("X", 1); }), 1232);
    EXPECT_EQ(Raised([&] { device.ReadString(reply); }), 1232);
    EXPECT_EQ(Raised([&] { device.ReadBytes(buffer, 4); }), 1232);
    EXPECT_TRUE(zsim::Transcript().empty());
}

TEST_F(GpibDeviceTest, WriteAndReadFailuresRaiseTheirNumbers) {
    CGpibDevice device;
    Connect(device, "GPIB0::5");
    std::string reply;
    // The armed fault fails the next viWrite with VI_ERROR_IO, raising 1230. The read that follows
    // finds nothing queued, raises 1231, and leaves VI_ERROR_TMO as the last status.
    zsim::Fault fault;
    fault.call = Call::Write;
    fault.status = VI_ERROR_IO;
    zsim::ArmFault(fault);
    EXPECT_EQ(Raised([&] { device.WriteString("X"); }), 1230);
    EXPECT_EQ(Raised([&] { device.ReadString(reply); }), 1231);  // nothing to read: time-out
    EXPECT_EQ(device.GetLastStatus(), VI_ERROR_TMO);
}

TEST_F(GpibDeviceTest, GetSessionMapsZeroAndMinusOne) {
    struct Case {
        int32_t handle;
        int32_t expected;
    };
    // Handles 0 and -1 both read back as -1; any other value, the largest int32 included, reads
    // back unchanged.
    for (const Case& c : {Case{0, -1}, Case{-1, -1}, Case{7, 7}, Case{0x7FFFFFFF, 0x7FFFFFFF}}) {
        CGpibDevice device;
        device.Attach(c.handle);
        EXPECT_EQ(device.GetSession(), c.expected);
        EXPECT_EQ(device.GetHandle(), c.expected);
        device.Detach(false);
    }
}

TEST_F(GpibDeviceTest, DetachWithoutCloseMakesNoVisaCall) {
    CGpibDevice device;
    Connect(device, "GPIB0::5");
    const ViSession session = static_cast<ViSession>(device.GetSession());
    zsim::ClearTranscript();
    // Detach(false) returns the session with no VISA call and leaves it open. A second Detach has
    // nothing to return, so it gives 0.
    EXPECT_EQ(device.Detach(false), session);
    EXPECT_TRUE(zsim::Transcript().empty());
    EXPECT_TRUE(zsim::IsOpen(session));
    EXPECT_EQ(device.Detach(false), 0u);
}

TEST_F(GpibDeviceTest, DestructionNeverClosesAndDetachTrueDoes) {
    ViSession session = 0;
    {
        // The destructor leaves the session open; only Detach(true) closes it.
        CGpibDevice device;
        Connect(device, "GPIB0::5");
        session = static_cast<ViSession>(device.GetSession());
    }
    EXPECT_TRUE(zsim::IsOpen(session));
    CGpibDevice device;
    device.Attach(static_cast<int32_t>(session));
    device.Detach(true);
    EXPECT_FALSE(zsim::IsOpen(session));
}

TEST_F(GpibDeviceTest, BinaryReadKeepsLineFeedsAndSwitchesTermCharOn) {
    CGpibDevice device;
    Connect(device, "GPIB0::5");
    // Two messages are queued: a binary block with a line feed inside it, then text with one.
    At("GPIB0::5").Push(std::string("AB\nCD", 5));
    At("GPIB0::5").Push("first\nsecond");
    zsim::ClearTranscript();
    char block[16] = {};
    uint32_t received = 0;
    // The binary read switches the termination character off, makes one viRead of the full 16-byte
    // buffer, then switches it back on. All 5 bytes arrive, the line feed included.
    device.ReadBytesCounted(block, sizeof(block), received);
    EXPECT_EQ(received, 5u);
    EXPECT_EQ(std::string(block, 5), std::string("AB\nCD", 5));
    EXPECT_EQ(Dialogue(zsim::Transcript()),
              (std::vector<std::string>{"viSetAttribute 0x3FFF0038=0", "viRead 16",
                                        "viSetAttribute 0x3FFF0038=1"}));
    // From now on a text reply ends at its line feed.
    std::string reply;
    // With the termination character now on, the text read stops after "first\n" with
    // VI_SUCCESS_TERM_CHAR, and the next read gets "second".
    EXPECT_EQ(device.ReadString(reply), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(reply, "first\n");
    device.ReadString(reply);
    EXPECT_EQ(reply, "second");
}

TEST_F(GpibDeviceTest, TextReadBeforeAnyBinaryReadTakesTheWholeMessage) {
    CGpibDevice device;
    Connect(device, "GPIB0::5");
    At("GPIB0::5").Push("first\nsecond");
    std::string reply;
    // Before any binary read the termination character is not enabled, so the whole message
    // arrives with VI_SUCCESS.
    EXPECT_EQ(device.ReadString(reply), VI_SUCCESS);
    EXPECT_EQ(reply, "first\nsecond");
}

TEST_F(GpibDeviceTest, FailedBinaryReadStillSwitchesTermCharOn) {
    CGpibDevice device;
    Connect(device, "GPIB0::5");
    char block[8];
    // Even after a time-out the termination character ends up enabled.
    EXPECT_EQ(Raised([&] { device.ReadBytes(block, 8); }), 1231);  // time-out
    ViAttrState on = 0;
    ASSERT_TRUE(zsim::SessionAttribute(device.Detach(false), VI_ATTR_TERMCHAR_EN, on));
    EXPECT_EQ(on, 1u);
}

TEST_F(GpibDeviceTest, FailedTermCharRestoreFailsTheTransfer) {
    CGpibDevice device;
    Connect(device, "GPIB0::5");
    At("GPIB0::5").Push("data");
    char block[8];
    zsim::Fault fault;
    fault.call = Call::SetAttribute;
    // The fault hits the second setting of this attribute after arming, which is the restore after
    // the transfer. The read itself succeeds yet raises 1231; armed again, a binary write fails
    // the same way with 1230.
    fault.nth = 2;
    fault.attribute = VI_ATTR_TERMCHAR_EN;
    fault.status = VI_ERROR_IO;
    zsim::ArmFault(fault);
    EXPECT_EQ(Raised([&] { device.ReadBytes(block, 8); }), 1231);
    zsim::ArmFault(fault);
    EXPECT_EQ(Raised([&] { device.WriteBytes(block, 8); }), 1230);
}

TEST_F(GpibDeviceTest, BinaryReadLeavesBytesBeyondTheReplyAlone) {
    CGpibDevice device;
    Connect(device, "GPIB0::5");
    At("GPIB0::5").Push("xy");
    char block[6];
    memset(block, '#', sizeof(block));
    // Only the two bytes received are written; the rest of the buffer keeps its '#'.
    device.ReadBytes(block, 6);
    EXPECT_EQ(std::string(block, 6), "xy####");
}

TEST_F(GpibDeviceTest, WriteBytesFramesTheTransferWithTermCharSettings) {
    CGpibDevice device;
    Connect(device, "ASRL1");
    zsim::ClearTranscript();
    // WriteBytes places the write between switching the termination character off and on, even on
    // a serial line, and appends no line feed.
    device.WriteBytes("\x01\x02", 2);
    EXPECT_EQ(Dialogue(zsim::Transcript()),
              (std::vector<std::string>{"viSetAttribute 0x3FFF0038=0", "viWrite \"\x01\x02\"",
                                        "viSetAttribute 0x3FFF0038=1"}));
}

TEST_F(GpibDeviceTest, TextReplyEndsAtNul) {
    CGpibDevice device;
    Connect(device, "GPIB0::5");
    // A text reply stops at the first NUL.
    At("GPIB0::5").Push(std::string("ab\0cd", 5));
    std::string reply;
    device.ReadString(reply);
    EXPECT_EQ(reply, "ab");
}

TEST_F(GpibDeviceTest, LongTextReplyIsCutAt64KiBAndTheRestStays) {
    CGpibDevice device;
    Connect(device, "GPIB0::5");
    // The first read stops at 65536 bytes with VI_SUCCESS_MAX_CNT; "tail" stays queued for the
    // next read.
    At("GPIB0::5").Push(std::string(65536, 'a') + "tail");
    std::string reply;
    EXPECT_EQ(device.ReadString(reply), VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(reply.size(), 65536u);
    device.ReadString(reply);
    EXPECT_EQ(reply, "tail");
}

TEST_F(GpibDeviceTest, SetOptionTouchesOnlyRepeatAddressing) {
    CGpibDevice device;
    Connect(device, "GPIB0::5");
    zsim::ClearTranscript();
    // Option 5 is accepted with no VISA call. Option 6 makes one attribute setting with the value
    // given.
    EXPECT_EQ(device.SetOption(5, 1), 0);
    EXPECT_EQ(device.GetLastStatus(), VI_SUCCESS);
    EXPECT_TRUE(zsim::Transcript().empty());
    EXPECT_EQ(device.SetOption(6, 0), 0);
    EXPECT_EQ(Dialogue(zsim::Transcript()),
              (std::vector<std::string>{"viSetAttribute 0x3FFF001B=0"}));
    // On a serial line the attribute does not exist: still no exception, status kept.
    CGpibDevice serial;
    Connect(serial, "ASRL1");
    // On a serial line the attribute is not supported: SetOption still returns 0 and raises
    // nothing, but the last status records VI_ERROR_NSUP_ATTR.
    EXPECT_EQ(serial.SetOption(6, 1), 0);
    EXPECT_EQ(serial.GetLastStatus(), VI_ERROR_NSUP_ATTR);
}

}  // namespace
