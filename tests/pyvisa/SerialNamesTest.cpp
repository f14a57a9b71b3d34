// The rule from a Windows user's port number to a Linux device node.
#include <gtest/gtest.h>

#include <cstring>

#include "SerialNames.h"

namespace {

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

}  // namespace
