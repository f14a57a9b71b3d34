// The resource-name grammar that the simulator, its demonstration bench and
// the tool's scan share: two names of one resource meet in one canonical
// form, and a host address and a resource name translate both ways.
#include <gtest/gtest.h>

#include "ResourceName.h"

namespace {

TEST(ResourceName, TwoNamesOfOneResourceMeet) {
    struct Case {
        const char* name;
        const char* canonical;
    };
    for (const Case& c :
         {Case{"gpib0::5::instr", "GPIB0::5"}, Case{"GPIB::5", "GPIB0::5"},
          Case{"GPIB0::5", "GPIB0::5"}, Case{"asrl1::INSTR", "ASRL1"}, Case{"ASRL::INSTR", "ASRL"},
          Case{"TCPIP::10.0.0.1::INSTR", "TCPIP0::10.0.0.1"}, Case{"::INSTR", "::INSTR"},
          Case{"", ""}}) {
        EXPECT_EQ(zvds::CanonicalResource(c.name), c.canonical) << c.name;
    }
}

TEST(ResourceName, TheInterfaceOfACanonicalName) {
    struct Case {
        const char* canonical;
        bool known;
        ViUInt16 type;
        ViUInt16 number;
    };
    for (const Case& c :
         {Case{"GPIB0::5", true, VI_INTF_GPIB, 0}, Case{"GPIB2::5", true, VI_INTF_GPIB, 2},
          Case{"GPIB-VXI0::1", true, VI_INTF_GPIB_VXI, 0}, Case{"ASRL3", true, VI_INTF_ASRL, 3},
          Case{"TCPIP0::host", true, VI_INTF_TCPIP, 0}, Case{"USB0::1::2::3", true, VI_INTF_USB, 0},
          Case{"DEV5", false, 0, 0}, Case{"", false, 0, 0}}) {
        ViUInt16 type = 0, number = 0;
        EXPECT_EQ(zvds::InterfaceOf(c.canonical, type, number), c.known) << c.canonical;
        if (c.known) {
            EXPECT_EQ(type, c.type) << c.canonical;
            EXPECT_EQ(number, c.number) << c.canonical;
        }
    }
}

TEST(ResourceName, HostAddressesAndResourcesBothWays) {
    struct Case {
        const char* address;
        const char* resource;
        bool back;  // the resource gives the address again
    };
    for (const Case& c :
         {Case{"DEV5", "GPIB0::5::INSTR", true}, Case{"dev12", "GPIB0::12::INSTR", true},
          Case{"COM1", "ASRL1::INSTR", true}, Case{"GPIB0::7::INSTR", "GPIB0::7::INSTR", false},
          Case{"TCPIP0::host::INSTR", "TCPIP0::HOST::INSTR", false},
          Case{"GPIB0::7::INTFC", "GPIB0::7::INTFC", false}}) {
        EXPECT_EQ(zvds::FullResourceName(c.address), c.resource) << c.address;
        if (c.back) {
            std::string upper = c.address;
            for (char& ch : upper) {
                ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
            }
            EXPECT_EQ(zvds::HostAddress(c.resource), upper) << c.resource;
        }
    }
    // Not a board-0 instrument: the name as it is.
    for (const char* name :
         {"GPIB1::5::INSTR", "GPIB0::5::6::INSTR", "TCPIP0::h::INSTR", "ASRL1"}) {
        EXPECT_EQ(zvds::HostAddress(name), name);
    }
    EXPECT_EQ(zvds::HostAddress("gpib0::5::instr"), "DEV5");
}

}  // namespace
