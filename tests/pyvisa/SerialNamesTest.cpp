// The rule from a Windows user's port number to a Linux device node.
#include <gtest/gtest.h>

#include <cstring>

#include "SerialNames.h"

namespace {

// Answers the variable lookups the conversions make. Port 1 maps to /dev/ttyUSB0, port 4 is set
// but empty, and every other name is unset (null).
const char* Overrides(const char* name) {
    if (strcmp(name, "ZVDS_SERIAL_1") == 0) {
        return "/dev/ttyUSB0";
    }
    if (strcmp(name, "ZVDS_SERIAL_4") == 0) {
        return "";  // set but empty: the rule applies
    }
    return nullptr;
}

struct NameCase {
    const char* name;
    const char* expected;
    const char* why;
};

// Port N becomes /dev/ttyS(N−1) unless its variable names a device; for example, ASRL2 becomes
// ttyS1. A name that fails the pattern (port 0, no digits, too many digits, another class,
// trailing text) comes back unchanged.
TEST(SerialNamesTest, PortNumbersBecomeDeviceNodes) {
    const NameCase cases[] = {
        {"ASRL2", "ASRL/dev/ttyS1::INSTR", "COM2 is the second port"},
        {"ASRL2::INSTR", "ASRL/dev/ttyS1::INSTR", "with its class"},
        {"asrl3::instr", "ASRL/dev/ttyS2::INSTR", "any case"},
        {"ASRL1", "ASRL/dev/ttyUSB0::INSTR", "overridden per port"},
        {"ASRL4", "ASRL/dev/ttyS3::INSTR", "an empty override is none"},
        {"ASRL/dev/ttyUSB0::INSTR", "ASRL/dev/ttyUSB0::INSTR", "pyvisa-py's own form"},
        {"ASRL0", "ASRL0", "no port 0"},
        {"ASRL", "ASRL", "no number"},
        {"ASRL12345", "ASRL12345", "implausibly many digits"},
        {"ASRL2::SOCKET", "ASRL2::SOCKET", "another class"},
        {"ASRL2x", "ASRL2x", "trailing text"},
        {"GPIB0::4::INSTR", "GPIB0::4::INSTR", "not serial"},
        {"", "", "empty"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(zpyvisa::ToPyvisaName(c.name, Overrides), c.expected) << c.why;
    }
}

// The reverse conversion: ttyS1 becomes port 2. ttyS0 stays as it is because port 1's variable
// points elsewhere. ttyS255 becomes port 256, the last one checked, and ttyS256 is left alone.
TEST(SerialNamesTest, DeviceNodesFoundBySearchBecomePortNumbers) {
    const NameCase cases[] = {
        {"ASRL/dev/ttyS1::INSTR", "ASRL2::INSTR", "the second port is COM2"},
        {"ASRL/dev/ttyUSB0::INSTR", "ASRL1::INSTR", "an overridden port"},
        {"ASRL/dev/ttyS0::INSTR", "ASRL/dev/ttyS0::INSTR", "COM1 is elsewhere: no port"},
        {"ASRL/dev/ttyS3::INSTR", "ASRL4::INSTR", "an empty override is none"},
        {"ASRL/dev/ttyS255::INSTR", "ASRL256::INSTR", "the last port looked at"},
        {"ASRL/dev/ttyS256::INSTR", "ASRL/dev/ttyS256::INSTR", "beyond it"},
        {"ASRL/dev/ttyACM0::INSTR", "ASRL/dev/ttyACM0::INSTR", "a device no port names"},
        {"GPIB0::4::INSTR", "GPIB0::4::INSTR", "not serial"},
        {"TCPIP0::10.0.0.2::INSTR", "TCPIP0::10.0.0.2::INSTR", "not serial"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(zpyvisa::FromPyvisaName(c.name, Overrides), c.expected) << c.why;
    }
}

TEST(SerialNamesTest, NamedDevicesAreListedInPortOrder) {
    // ZVDS_SERIAL_4 is set but empty: it names nothing.
    EXPECT_EQ(zpyvisa::NamedSerialDevices(Overrides),
              std::vector<std::string>{"ASRL/dev/ttyUSB0::INSTR"});
    // Without a lookup function, no port names a device.
    EXPECT_TRUE(zpyvisa::NamedSerialDevices(nullptr).empty());
}

}  // namespace
