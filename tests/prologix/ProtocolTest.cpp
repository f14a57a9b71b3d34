// The adapter library's parts without an adapter: the lines it sends, where
// the adapter is, which resource names it serves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "HostLine.h"
#include "Location.h"
#include "Process.h"
#include "Sessions.h"

namespace {

using namespace zprologix;

// Passes the bytes with their count, so data holding NUL reaches MessageLine whole.
std::string Line(const std::string& data) {
    return MessageLine(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

// Escaping puts one ESC before each CR, LF, ESC and '+', leaves every other byte alone, and one
// unescaped LF closes the line.
TEST(HostLineTest, EscapesWhatWouldEndTheLineOrMakeACommand) {
    const struct {
        const char* why;
        std::string data;
        std::string line;
    } cases[] = {
        {"text passes as it is", "*IDN?", "*IDN?\n"},
        {"CR, LF, ESC and + each after an ESC",
         std::string("a\rb\nc\x1b"
                     "d+e"),
         std::string("a\x1b\rb\x1b\nc\x1b\x1b"
                     "d\x1b+e\n")},
        {"a leading ++ is data, not a command", "++ver", "\x1b+\x1b+ver\n"},
        {"other bytes as they are, NUL and 0xFF too", std::string("\0\x04\xff", 3),
         std::string("\0\x04\xff\n", 4)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Line(c.data), c.line) << c.why;
    }
    // A command is the text behind "++" with a closing LF, where data's leading '+' signs get
    // escaped.
    EXPECT_EQ(CommandLine("read eoi"), "++read eoi\n");
}

TEST(LocationTest, ParsesSerialDevicesAndHosts) {
    const struct {
        const char* text;
        bool ok;
        Location::Kind kind;
        const char* deviceOrHost;
        unsigned port;
    } cases[] = {
        {"/dev/ttyUSB0", true, Location::Kind::Serial, "/dev/ttyUSB0", 0},
        {"  /dev/serial/by-id/usb-Prologix  ", true, Location::Kind::Serial,
         "/dev/serial/by-id/usb-Prologix", 0},
        {"COM3", true, Location::Kind::Serial, "COM3", 0},
        {"com12", true, Location::Kind::Serial, "com12", 0},
        {"\\\\.\\COM4", true, Location::Kind::Serial, "\\\\.\\COM4", 0},
        {"192.168.1.20", true, Location::Kind::Tcp, "192.168.1.20", 1234},
        {"gpib-lab.local:5000", true, Location::Kind::Tcp, "gpib-lab.local", 5000},
        {"[fe80::1]:1234", true, Location::Kind::Tcp, "fe80::1", 1234},
        {"[::1]", true, Location::Kind::Tcp, "::1", 1234},
        {"", false, Location::Kind::Serial, "", 0},
        {"host:", false, Location::Kind::Serial, "", 0},
        {"host:0", false, Location::Kind::Serial, "", 0},
        {"host:65536", false, Location::Kind::Serial, "", 0},
        {"host:12x", false, Location::Kind::Serial, "", 0},
        {"my adapter", false, Location::Kind::Serial, "", 0},
        {"[::1", false, Location::Kind::Serial, "", 0},
    };
    for (const auto& c : cases) {
        Location location;
        std::string error;
        // ASSERT stops at the first wrong verdict, before any field of a location that was never
        // filled is read.
        ASSERT_EQ(ParseLocation(c.text, location, error), c.ok) << c.text;
        if (!c.ok) {
            // Every failure must come with a reason; a failed parse's fields are left unchecked.
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(location.kind, c.kind) << c.text;
        // Only the fields of the parsed kind are compared: device for serial, host and port for
        // TCP.
        if (c.kind == Location::Kind::Serial) {
            EXPECT_EQ(location.device, c.deviceOrHost) << c.text;
        } else {
            EXPECT_EQ(location.host, c.deviceOrHost) << c.text;
            EXPECT_EQ(location.port, c.port) << c.text;
        }
    }
}

TEST(LocationTest, TheEnvironmentFirstThenTheFileBesideTheLibrary) {
    const std::string folder = ztest::FreshFolder("prologix-location");
    Location location;
    std::string error;
    // Neither: the error names both, and what to put there.
    EXPECT_FALSE(FindLocation(nullptr, folder, location, error));
    EXPECT_NE(error.find("ZVDS_PROLOGIX"), std::string::npos) << error;
    EXPECT_NE(error.find("prologix.txt"), std::string::npos) << error;

    // Comment and blank lines are skipped, spaces trimmed, and the first naming line wins: COM5,
    // not /dev/ttyUSB1.
    std::ofstream(folder + "/prologix.txt") << "# the lab's adapter\n\n  COM5  \n/dev/ttyUSB1\n";
    ASSERT_TRUE(FindLocation(nullptr, folder, location, error)) << error;
    EXPECT_EQ(location.device, "COM5");
    EXPECT_EQ(location.source, folder + "/prologix.txt");

    // With the file still naming COM5, a set variable wins and becomes the recorded source.
    ASSERT_TRUE(FindLocation("127.0.0.1:4000", folder, location, error)) << error;
    EXPECT_EQ(location.Text(), "127.0.0.1:4000");
    EXPECT_EQ(location.source, "ZVDS_PROLOGIX");

    // A bad variable fails outright rather than falling back to the valid file.
    EXPECT_FALSE(FindLocation("no such thing here", folder, location, error));
    EXPECT_EQ(error.compare(0, 14, "ZVDS_PROLOGIX:"), 0) << error;

    // A file of comments only is its own error, apart from having no file.
    std::ofstream(folder + "/prologix.txt") << "# nothing else\n";
    EXPECT_FALSE(FindLocation(nullptr, folder, location, error));
    EXPECT_NE(error.find("names no adapter"), std::string::npos) << error;
}

// Board 0, or no board number, with addresses 0 to 30 is Gpib; 31, negatives, the empty string and
// non-resource names are Invalid. Well-formed names of other boards, secondary addresses, the
// interface or other interface types are Absent.
TEST(SessionsTest, ServesBoardZeroAddressesOnly) {
    const struct {
        const char* name;
        ResourceKind kind;
        int address;
    } cases[] = {
        {"GPIB0::5::INSTR", ResourceKind::Gpib, 5},
        {"gpib0::30::instr", ResourceKind::Gpib, 30},
        {"GPIB::0", ResourceKind::Gpib, 0},
        {"GPIB0::7", ResourceKind::Gpib, 7},
        {"GPIB0::31::INSTR", ResourceKind::Invalid, 0},
        {"GPIB1::5::INSTR", ResourceKind::Absent, 0},
        {"GPIB0::5::96::INSTR", ResourceKind::Absent, 0},
        {"GPIB0::INTFC", ResourceKind::Absent, 0},
        {"ASRL1::INSTR", ResourceKind::Absent, 0},
        {"TCPIP0::10.0.0.2::INSTR", ResourceKind::Absent, 0},
        {"DEV5", ResourceKind::Invalid, 0},
        {"", ResourceKind::Invalid, 0},
        {"GPIB0::-1::INSTR", ResourceKind::Invalid, 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 so a Gpib verdict that never set the address cannot pass as 0.
        int address = -1;
        EXPECT_EQ(ParseResource(c.name, address), c.kind) << c.name;
        if (c.kind == ResourceKind::Gpib) {
            EXPECT_EQ(address, c.address) << c.name;
        }
    }
    EXPECT_EQ(GpibResourceName(12), "GPIB0::12::INSTR");
}

// rm gets an instrument session and a find list, other one session; closing rm must take its two
// with it and leave other's.
TEST(SessionsTest, AManagerClosesWhatWasOpenedThroughIt) {
    Sessions sessions;
    const ViSession rm = sessions.OpenManager();
    const ViSession other = sessions.OpenManager();
    InstrumentSession s;
    s.manager = rm;
    const ViSession vi = sessions.OpenInstrument(s);
    s.manager = other;
    const ViSession kept = sessions.OpenInstrument(s);
    FindList list;
    list.manager = rm;
    const ViObject found = sessions.OpenFindList(list);
    EXPECT_TRUE(sessions.Close(rm));
    EXPECT_EQ(sessions.Instrument(vi), nullptr);
    EXPECT_EQ(sessions.List(found), nullptr);
    EXPECT_NE(sessions.Instrument(kept), nullptr);
    EXPECT_FALSE(sessions.Close(rm));  // closed already
    EXPECT_TRUE(sessions.Close(kept));
    EXPECT_TRUE(sessions.Close(other));
    // True only once both managers and the kept session are gone.
    EXPECT_TRUE(sessions.Empty());
}

}  // namespace
