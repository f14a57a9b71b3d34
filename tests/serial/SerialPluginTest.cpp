// Every plug-in over a simulated serial line: whole waveforms with each
// terminator the instruments send, several in a row on one handle, no
// time-out in a good transfer, what the host does next after a read, a block
// cut short, the line speed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Control.h"
#include "FamilyProfile.h"
#include "SimFixture.h"

namespace {

using zsim::Terminator;
using ztest::FamilyProfile;

const Terminator kTerminators[] = {Terminator::Lf, Terminator::CrLf, Terminator::None};

constexpr uint16_t kUntouched = 0xBEEF;

class SerialPluginTest : public ztest::SimTest {
protected:
    // The samples the plug-in reads from the same instrument on GPIB.
    std::vector<uint16_t> GpibSamples(const FamilyProfile& family) {
        zsim::AddInstrument(family.resource, family.make(false).instrument);
        zhost::PluginLibrary& plugin = ztest::FamilyPlugin(family);
        int32_t handle = 0;
        EXPECT_EQ(plugin.Open(family.address, &handle), 0);
        std::vector<uint16_t> samples(static_cast<size_t>(family.points), kUntouched);
        EXPECT_EQ(plugin.ReadWaveform(handle, family.channel, samples.data(), 0), 0);
        plugin.Close(handle);
        zsim::Reset();
        return samples;
    }

    int32_t Read(const FamilyProfile& family, int32_t handle, std::vector<uint16_t>& samples) {
        samples.assign(static_cast<size_t>(family.points), kUntouched);
        return ztest::FamilyPlugin(family).ReadWaveform(handle, family.channel, samples.data(), 0);
    }

    static void ExpectEndInPutBack(int32_t handle) {
        ViAttrState endIn = 0;
        ASSERT_TRUE(
            zsim::SessionAttribute(static_cast<ViSession>(handle), VI_ATTR_ASRL_END_IN, endIn));
        EXPECT_EQ(endIn, VI_ASRL_END_TERMCHAR);
    }
};

TEST_F(SerialPluginTest, WholeWaveformsInARowWithEveryTerminatorAndNoTimeOut) {
    for (const FamilyProfile* each : ztest::Profiles()) {
        const FamilyProfile& family = *each;
        const std::vector<uint16_t> expected = GpibSamples(family);
        for (Terminator terminator : kTerminators) {
            SCOPED_TRACE(std::string(family.Name()) + ", " + zsim::TerminatorName(terminator));
            zsim::Reset();
            zsim::AddSerialInstrument("ASRL3", family.make(false).instrument, terminator);
            zhost::PluginLibrary& plugin = ztest::FamilyPlugin(family);
            int32_t handle = 0;
            ASSERT_EQ(plugin.Open("COM3", &handle), 0);
            std::vector<uint16_t> samples;
            for (int i = 0; i < 3; ++i) {
                ASSERT_EQ(Read(family, handle, samples), 0) << "read " << i;
                EXPECT_EQ(samples, expected) << "read " << i;
                ExpectEndInPutBack(handle);
            }
            // An identification right after a read gets its own reply.
            int32_t second = 0;
            EXPECT_EQ(plugin.Open("COM3", &second), 0);
            EXPECT_EQ(zsim::TimeoutCount(), 0);
            plugin.Close(second);
            plugin.Close(handle);
        }
    }
}

// What a host does next after a waveform read, while the line end the
// instrument sent after its block still waits unread at the port (the port
// keeps it from one session to the next, as a real one does).
TEST_F(SerialPluginTest, WhatFollowsAWaveformReadGetsItsOwnReply) {
    struct Next {
        const char* what;
        // Returns the export's result; may change the handle to read on.
        int32_t (*run)(zhost::PluginLibrary& plugin, int32_t& handle);
    };
    const Next kNext[] = {
        {"identification on a second handle",
         [](zhost::PluginLibrary& plugin, int32_t&) {
             int32_t second = 0;
             const int32_t result = plugin.Open("COM3", &second);
             plugin.Close(second);
             return result;
         }},
        {"close, then open again",
         [](zhost::PluginLibrary& plugin, int32_t& handle) {
             plugin.Close(handle);
             return plugin.Open("COM3", &handle);
         }},
        {"channel list on the same handle",
         [](zhost::PluginLibrary& plugin, int32_t& handle) {
             std::vector<zhost::ChannelInfo> channels;
             const int32_t result = plugin.Enumerate(handle, channels);
             return channels.empty() ? -1 : result;
         }},
    };
    for (const FamilyProfile* each : ztest::Profiles()) {
        const FamilyProfile& family = *each;
        const std::vector<uint16_t> expected = GpibSamples(family);
        for (Terminator terminator : kTerminators) {
            for (const Next& next : kNext) {
                SCOPED_TRACE(std::string(family.Name()) + ", " + zsim::TerminatorName(terminator) +
                             ": " + next.what);
                zsim::Reset();
                // Paused already, so that the plug-in sends nothing after the block.
                zsim::AddSerialInstrument("ASRL3", family.make(true).instrument, terminator);
                zhost::PluginLibrary& plugin = ztest::FamilyPlugin(family);
                int32_t handle = 0;
                ASSERT_EQ(plugin.Open("COM3", &handle), 0);
                std::vector<uint16_t> samples;
                ASSERT_EQ(Read(family, handle, samples), 0);
                // Otherwise this would not show that the stale bytes are thrown away.
                EXPECT_EQ(zsim::PendingSerialInput("ASRL3") > 0, terminator != Terminator::None);
                EXPECT_EQ(next.run(plugin, handle), 0);
                EXPECT_EQ(Read(family, handle, samples), 0);
                EXPECT_EQ(samples, expected);
                EXPECT_EQ(zsim::TimeoutCount(), 0);
                plugin.Close(handle);
            }
        }
    }
}

TEST_F(SerialPluginTest, TheBlocksHoldLineFeedsCarriageReturnsAndHashes) {
    // Otherwise the tests above would not show that a block is read by count.
    for (const FamilyProfile* each : ztest::Profiles()) {
        const FamilyProfile& family = *each;
        SCOPED_TRACE(family.Name());
        zsim::AddSerialInstrument("ASRL3", family.make(false).instrument, Terminator::Lf);
        zhost::PluginLibrary& plugin = ztest::FamilyPlugin(family);
        int32_t handle = 0;
        ASSERT_EQ(plugin.Open("COM3", &handle), 0);
        zsim::ClearTranscript();
        std::vector<uint16_t> samples;
        ASSERT_EQ(Read(family, handle, samples), 0);
        std::string block;
        for (const zsim::CallRecord& r : ztest::Only(zsim::Transcript(), zsim::Call::Read)) {
            if (r.data.size() > 16) {
                block += r.data;
            }
        }
        EXPECT_NE(block.find('\n'), std::string::npos);
        EXPECT_NE(block.find('\r'), std::string::npos);
        EXPECT_NE(block.find('#', 1), std::string::npos);
        plugin.Close(handle);
        zsim::Reset();
    }
}

TEST_F(SerialPluginTest, ABlockCutShortLeavesTheSamplesAndTheNextReadIsGood) {
    for (const FamilyProfile* each : ztest::Profiles()) {
        const FamilyProfile& family = *each;
        const std::vector<uint16_t> expected = GpibSamples(family);
        for (Terminator terminator : kTerminators) {
            SCOPED_TRACE(std::string(family.Name()) + ", " + zsim::TerminatorName(terminator));
            zsim::Reset();
            zsim::AddSerialInstrument("ASRL3", family.make(false).instrument, terminator);
            zhost::PluginLibrary& plugin = ztest::FamilyPlugin(family);
            int32_t handle = 0;
            ASSERT_EQ(plugin.Open("COM3", &handle), 0);
            zsim::Fault cut;
            cut.call = zsim::Call::Read;
            cut.command = family.blockQuery;
            cut.kind = zsim::FaultKind::Short;
            cut.keep = 300;
            zsim::ArmFault(cut);
            std::vector<uint16_t> samples;
            const int32_t result = Read(family, handle, samples);
            EXPECT_TRUE(result == 1231 || result == 1236) << result;
            EXPECT_EQ(samples, std::vector<uint16_t>(samples.size(), kUntouched));
            ExpectEndInPutBack(handle);
            EXPECT_EQ(Read(family, handle, samples), 0);
            EXPECT_EQ(samples, expected);
            plugin.Close(handle);
        }
    }
}

TEST_F(SerialPluginTest, APortAtAnotherRateThanTheInstrumentReachesNothing) {
    for (const FamilyProfile* each : ztest::Profiles()) {
        const FamilyProfile& family = *each;
        SCOPED_TRACE(family.Name());
        zsim::Reset();
        // The instrument runs at 19200; the port keeps VISA's default rate.
        zsim::AddSerialInstrument("ASRL3", family.make(false).instrument, Terminator::Lf, 19200);
        int32_t handle = 0;
        const int32_t result = ztest::FamilyPlugin(family).Open("COM3", &handle);
        // Some identify by a reply; the others find out at the first read.
        if (result == 0) {
            std::vector<uint16_t> samples;
            EXPECT_NE(Read(family, handle, samples), 0);
            ztest::FamilyPlugin(family).Close(handle);
        }
        EXPECT_GT(zsim::TimeoutCount(), 0);
    }
}

}  // namespace
