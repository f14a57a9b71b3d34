// The instruments' scales as zvds reads them, on the plug-ins' own sessions:
// for every family that tells its scale, on every bench instrument of it
// (GPIB and serial), volts and seconds equal to the signal the simulated
// instrument digitised, within one code's step, at several scales; a reply
// that gives no scale leaves the channel in codes with its reason, and the
// plug-in's next read is as good as before.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Control.h"
#include "DemoBench.h"
#include "FamilyProfile.h"
#include "PluginLibrary.h"
#include "ScaleReader.h"
#include "SimFixture.h"
#include "Waveforms.h"
#include "ZvdsScales.h"

namespace {

using ztest::FamilyProfile;

// A scale to set, and a signal that stays on its screen.
struct ScaleCase {
    const char* name;
    zsim::ChannelScale scale;
    double amplitude;  // volts, about
    double level;
};

const ScaleCase kCases[] = {
    {"half a volt, 50 us, no offset", zsim::ChannelScale{0.5, 0, 5e-5}, 1.5, 0},
    {"20 mV, 1 us, offset -50 mV", zsim::ChannelScale{0.02, -0.05, 1e-6}, 0.05, 0.05},
    {"2 V, 2 ms, offset 3 V", zsim::ChannelScale{2, 3, 2e-3}, 5, -3},
    {"100 mV, 500 ms, offset -200 mV", zsim::ChannelScale{0.1, -0.2, 0.5}, 0.3, 0.2},
};

// Two and a half periods over the screen, and a little noise of each point.
zsim::Signal Sine(const ScaleCase& c) {
    const double period = 10 * c.scale.secondsPerDivision / 2.5;
    return [c, period](double seconds, size_t point) {
        return c.level + c.amplitude * std::sin(2 * 3.14159265358979 * seconds / period) +
               0.02 * c.amplitude * zsim::PointNoise(7, point);
    };
}

class ScaleReaderTest : public ztest::SimTest {
protected:
    // The family's instrument of a bench row, alone at the row's resource.
    std::shared_ptr<zsim::Instrument> Install(const zsim::DemoRow& row) {
        std::shared_ptr<zsim::Instrument> instrument = zsim::MakeDemoInstrument(row.address);
        if (row.serial) {
            zsim::AddSerialInstrument(row.resource, instrument, row.terminator);
        } else {
            zsim::AddInstrument(row.resource, instrument);
        }
        return instrument;
    }

    // Opens the row's address, reads the channel and asks its scale.
    zvds_tool::ChannelVolts ReadVolts(const FamilyProfile& family, const zsim::DemoRow& row,
                                      const std::string& channel, zvds_tool::ScaleReader& reader,
                                      std::vector<uint16_t>& samples, int32_t& handle) {
        const zhost::PluginLibrary& plugin = ztest::FamilyPlugin(family);
        if (handle == 0) {
            EXPECT_EQ(plugin.Open(row.address.c_str(), &handle), 0) << row.address;
        }
        samples.assign(static_cast<size_t>(family.points), 0);
        EXPECT_EQ(plugin.ReadWaveform(handle, channel.c_str(), samples.data(), 0), 0)
            << row.address;
        return reader.Read(handle, channel, samples);
    }
};

TEST_F(ScaleReaderTest, EveryFamilyThatTellsItsScaleHasAScaledRead) {
    for (const FamilyProfile* family : ztest::Profiles()) {
        EXPECT_EQ(family->scaledRead != nullptr,
                  zvds_scales::FindScale(family->shortName) != nullptr)
            << family->shortName;
    }
    EXPECT_FALSE(ztest::ScaledProfiles().empty());
}

TEST_F(ScaleReaderTest, VoltsAndSecondsAreTheDigitisedSignalWithinOneCodesStep) {
    for (const FamilyProfile* family : ztest::ScaledProfiles()) {
        const ztest::ScaledRead& read = *family->scaledRead;
        for (const zsim::DemoRow& row : zsim::DemoRowsOf(family->shortName)) {
            for (const ScaleCase& c : kCases) {
                SCOPED_TRACE(std::string(family->shortName) + " " + row.address + " " + c.name);
                zsim::Reset();
                std::shared_ptr<zsim::Instrument> instrument = Install(row);
                std::vector<int32_t> record;
                zsim::SignalPoints made;
                ASSERT_TRUE(instrument->Record(read.channel, record));
                ASSERT_TRUE(instrument->SetScale(read.channel, c.scale));
                ASSERT_TRUE(instrument->SetSignal(read.channel, record.size(), Sine(c)));
                ASSERT_TRUE(instrument->SignalPointsOf(read.channel, made));

                zvds_tool::ScaleReader reader(family->shortName);
                ASSERT_TRUE(reader.TellsScale());
                std::vector<uint16_t> samples;
                int32_t handle = 0;
                const zvds_tool::ChannelVolts volts =
                    ReadVolts(*family, row, read.channel, reader, samples, handle);
                ztest::FamilyPlugin(*family).Close(handle);
                ASSERT_TRUE(volts.known) << volts.reason;
                EXPECT_EQ(zsim::TimeoutCount(), 0);

                const double step = c.scale.voltsPerDivision / read.codesPerDivision;
                const double spacing = made.seconds[1] - made.seconds[0];
                EXPECT_NEAR(volts.scale.voltsPerCode, step, step * 1e-6);
                EXPECT_NEAR(volts.scale.voltsPerDivision, c.scale.voltsPerDivision,
                            c.scale.voltsPerDivision * 1e-6);
                EXPECT_NEAR(volts.scale.centreVolts, -c.scale.offset, step * 1e-3);
                EXPECT_NEAR(volts.scale.secondsPerDivision, c.scale.secondsPerDivision,
                            c.scale.secondsPerDivision * 1e-6);
                ASSERT_EQ(volts.volts.size(), samples.size());
                size_t compared = 0;
                for (size_t k = 0; k < samples.size(); ++k) {
                    const size_t first = k * read.group * read.sparsing;
                    if (first + (read.group - 1) * read.sparsing >= made.volts.size()) {
                        EXPECT_TRUE(std::isnan(volts.volts[k])) << k;
                        continue;
                    }
                    double sum = 0, seconds = 0;
                    for (size_t j = 0; j < read.group; ++j) {
                        sum += made.volts[first + j * read.sparsing];
                        seconds += made.seconds[first + j * read.sparsing];
                    }
                    ASSERT_NEAR(volts.volts[k], sum / read.group, step) << k;
                    ASSERT_NEAR(volts.seconds[k], seconds / read.group, 0.01 * spacing) << k;
                    ++compared;
                }
                EXPECT_EQ(compared, samples.size());
            }
        }
    }
}

// A reply that gives no scale, as a fault of the bus or the instrument. On
// a serial line a reply cut short or empty is one that did not come (the
// read waits for the rest): no answer, whatever the fault.
struct ReplyFault {
    const char* name;
    zsim::FaultKind kind;
    size_t keep;
    const char* replacement;
    const char* reason;  // a part of the reason on GPIB
    bool askedAgain;     // on GPIB, the next capture asks once more
};

const ReplyFault kFaults[] = {
    {"cut short", zsim::FaultKind::Short, 30, "", "gives no scale", true},
    {"garbled", zsim::FaultKind::Replace, 0, "#9000000400\x01\x02garbage", "gives no scale", true},
    {"empty", zsim::FaultKind::Empty, 0, "", "gives no scale", true},
    {"no answer", zsim::FaultKind::Status, 0, "", "VI_ERROR_TMO", false},
};

TEST_F(ScaleReaderTest, AReplyThatGivesNoScaleLeavesTheCaptureInCodes) {
    for (const FamilyProfile* family : ztest::ScaledProfiles()) {
        const char* channel = family->scaledRead->channel;
        const zvds::ScaleDialogue& dialogue = *zvds_scales::FindScale(family->shortName);
        const std::string query = dialogue.query(channel);
        for (const zsim::DemoRow& row : zsim::DemoRowsOf(family->shortName)) {
            for (const ReplyFault& f : kFaults) {
                SCOPED_TRACE(std::string(family->shortName) + " " + row.address + " " + f.name);
                zsim::Reset();
                Install(row);
                zsim::Fault fault;
                fault.call = zsim::Call::Read;
                fault.command = query;
                fault.kind = f.kind;
                fault.keep = f.keep;
                fault.replacement = f.replacement;
                zsim::ArmFault(fault);

                zvds_tool::ScaleReader reader(family->shortName);
                std::vector<uint16_t> samples;
                int32_t handle = 0;
                zvds_tool::ChannelVolts volts =
                    ReadVolts(*family, row, channel, reader, samples, handle);
                EXPECT_FALSE(volts.known);
                EXPECT_TRUE(volts.volts.empty());
                EXPECT_TRUE(volts.newReason);
                EXPECT_NE(volts.reason.find(query), std::string::npos) << volts.reason;
                const bool unanswered = volts.reason.find("no answer") != std::string::npos;
                if (!row.serial) {
                    EXPECT_NE(volts.reason.find(f.reason), std::string::npos) << volts.reason;
                } else {
                    EXPECT_TRUE(unanswered ||
                                volts.reason.find("gives no scale") != std::string::npos)
                        << volts.reason;
                }

                // The next capture: the plug-in reads as before, and the
                // scale is there again unless the instrument gave no answer.
                const std::vector<uint16_t> first = samples;
                zsim::ClearTranscript();
                volts = ReadVolts(*family, row, channel, reader, samples, handle);
                EXPECT_EQ(samples, first);
                EXPECT_EQ(volts.known, !unanswered) << volts.reason;
                bool asked = false;
                for (const std::string& written : ztest::WrittenTexts(zsim::Transcript())) {
                    asked = asked || written.find(query) != std::string::npos;
                }
                EXPECT_EQ(asked, !unanswered);
                if (!row.serial) {
                    EXPECT_EQ(asked, f.askedAgain);
                }
                // A reason that stays is said once.
                EXPECT_FALSE(volts.newReason);
                ztest::FamilyPlugin(*family).Close(handle);
            }
        }
    }
}

// On a serial line the terminator after the plug-in's block can arrive after
// the input was thrown away: the reply is read past it.
TEST_F(ScaleReaderTest, ALineEndLeftOnASerialLineIsPassedOver) {
    size_t checked = 0;
    for (const FamilyProfile* family : ztest::ScaledProfiles()) {
        const char* channel = family->scaledRead->channel;
        const std::string query = zvds_scales::FindScale(family->shortName)->query(channel);
        for (const zsim::DemoRow& row : zsim::DemoRowsOf(family->shortName)) {
            if (!row.serial) {
                continue;
            }
            SCOPED_TRACE(std::string(family->shortName) + " " + row.address);
            zsim::Reset();
            Install(row);
            zvds_tool::ScaleReader reader(family->shortName);
            std::vector<uint16_t> samples;
            int32_t handle = 0;
            zsim::ClearTranscript();
            const zvds_tool::ChannelVolts good =
                ReadVolts(*family, row, channel, reader, samples, handle);
            ASSERT_TRUE(good.known) << good.reason;
            // The reply as it came, after the query.
            std::string reply;
            bool asked = false;
            for (const zsim::CallRecord& call : zsim::Transcript()) {
                asked = asked || (call.call == zsim::Call::Write &&
                                  call.data.find(query) != std::string::npos);
                if (asked && call.call == zsim::Call::Read) {
                    reply += call.data;
                }
            }
            zsim::Fault fault;
            fault.call = zsim::Call::Read;
            fault.command = query;
            fault.kind = zsim::FaultKind::Replace;
            fault.replacement = "\r\n" + reply;
            zsim::ArmFault(fault);
            const zvds_tool::ChannelVolts late =
                ReadVolts(*family, row, channel, reader, samples, handle);
            ASSERT_TRUE(late.known) << late.reason;
            EXPECT_EQ(late.volts, good.volts);
            ztest::FamilyPlugin(*family).Close(handle);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0u);
}

TEST_F(ScaleReaderTest, FamiliesWithoutAScaleAreNotAsked) {
    for (const FamilyProfile* family : ztest::Profiles()) {
        if (family->scaledRead != nullptr) {
            continue;
        }
        zvds_tool::ScaleReader reader(family->shortName);
        EXPECT_FALSE(reader.TellsScale()) << family->shortName;
        const zvds_tool::ChannelVolts volts = reader.Read(0, "CH1", {1, 2, 3});
        EXPECT_FALSE(volts.known);
        EXPECT_EQ(volts.reason, "");
        EXPECT_TRUE(zsim::Transcript().empty());
    }
    EXPECT_FALSE(zvds_tool::ScaleReader("").TellsScale());
    EXPECT_FALSE(zvds_tool::ScaleReader("dso_lc9350.so").TellsScale());
}

}  // namespace
