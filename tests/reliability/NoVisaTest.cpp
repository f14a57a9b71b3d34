// A process without any VISA library: every open of every plug-in is 1220,
// and no export crashes.
#include <gtest/gtest.h>

#include <vector>

#include "FamilyProfile.h"
#include "Untouched.h"

namespace {

using ztest::FamilyProfile;

class NoVisaTest : public ::testing::TestWithParam<const FamilyProfile*> {};

TEST_P(NoVisaTest, EveryOpenIs1220AndNothingCrashes) {
    const FamilyProfile& family = *GetParam();
    zhost::PluginLibrary plugin(family.Path());
    // The first channel of the family's instrument on the bench.
    const char* channel = family.bench.at(0).channels.at(0).c_str();
    for (int round = 0; round < 2; ++round) {  // a later open looks for the library again
        for (const char* address : {"DEV1", "COM1", "GPIB0::7::INSTR", "", "TCPIP0::host::INSTR"}) {
            int32_t handle = 99;
            EXPECT_EQ(plugin.Open(address, &handle), 1220) << address;
            EXPECT_EQ(handle, 99) << address;
        }
    }
    std::vector<uint16_t> samples(1024, ztest::kUntouched);
    EXPECT_EQ(plugin.ReadWaveform(5, channel, samples.data(), 0), 1230);
    EXPECT_EQ(samples, std::vector<uint16_t>(1024, ztest::kUntouched));
    EXPECT_EQ(plugin.ReadWaveform(0, channel, samples.data(), 0), 1232);
    std::vector<zhost::ChannelInfo> channels;
    EXPECT_EQ(plugin.Enumerate(5, channels), family.channelsFromInstrument ? 1230 : 0);
    EXPECT_EQ(plugin.Close(5), 0);
    EXPECT_EQ(plugin.Close(0), 0);
    EXPECT_EQ(plugin.HasLongData(0), 0);
    EXPECT_EQ(plugin.Text(1220, "DEV1"), "Unable to open instrument in device DEV1.");
}

INSTANTIATE_TEST_SUITE_P(Plugins, NoVisaTest, ::testing::ValuesIn(ztest::Profiles()),
                         ztest::ProfileParamName);

}  // namespace
