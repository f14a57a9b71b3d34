// The simulated instruments that tell their scale, through the models'
// common vocabulary: a signal in volts digitised with a channel's scale, again
// when the scale changes, replaced by a record set by hand; and the bench's
// signals made in volts, whose scale the control API changes per channel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Control.h"
#include "DemoBench.h"
#include "models/LeCroy93xx.h"
#include "models/Tds300.h"

namespace {

// A model's 8-bit code of a record entry: the LeCroy's high byte of its
// signed word, the TDS's byte.
struct Model {
    const char* name;
    std::shared_ptr<zsim::Instrument> (*make)();
    const char* channel;
    size_t points;
    int (*code)(int32_t raw);
};

const Model kModels[] = {
    {"LeCroy", [] { return std::shared_ptr<zsim::Instrument>(new zsim::LeCroy93xx("9354AM")); },
     "C3", 4000,
     [](int32_t raw) { return static_cast<int>(static_cast<int16_t>(raw) >> 8) + 128; }},
    {"TDS", [] { return std::shared_ptr<zsim::Instrument>(new zsim::Tds300("TDS 320")); }, "REF2",
     zsim::Tds300::kPoints, [](int32_t raw) { return static_cast<int>(raw); }},
};

TEST(ScaledSignal, ASignalIsDigitisedWithTheChannelsScale) {
    for (const Model& m : kModels) {
        auto instrument = m.make();
        const zsim::ChannelScale first{0.5, -0.25, 1e-3};
        ASSERT_TRUE(instrument->SetScale(m.channel, first)) << m.name;
        // A ramp over the screen, about the centre line at +0.25 V.
        ASSERT_TRUE(instrument->SetSignal(m.channel, m.points, [](double seconds, size_t) {
            return 0.25 + 1.5 * seconds / 5e-3;
        })) << m.name;
        zsim::SignalPoints made;
        ASSERT_TRUE(instrument->SignalPointsOf(m.channel, made));
        ASSERT_EQ(made.volts.size(), m.points);
        // The screen's 10 divisions from its left edge, the trigger in the middle.
        EXPECT_NEAR(made.seconds.front(), -5e-3, 1e-12) << m.name;
        EXPECT_NEAR(made.seconds[1] - made.seconds[0], 1e-2 / m.points, 1e-12) << m.name;
        std::vector<int32_t> record;
        ASSERT_TRUE(instrument->Record(m.channel, record));
        ASSERT_EQ(record.size(), m.points);
        for (size_t i = 0; i < m.points; ++i) {
            // 25 codes a division about code 128, -offset on the centre line.
            const double codes = 128 + (made.volts[i] + first.offset) / first.voltsPerDivision * 25;
            ASSERT_EQ(m.code(record[i]), std::lround(codes)) << m.name << " " << i;
        }

        // A new scale digitises the same signal anew; the signal stays.
        ASSERT_TRUE(instrument->SetScale(m.channel, zsim::ChannelScale{1, 0, 1e-3}));
        ASSERT_TRUE(instrument->Record(m.channel, record));
        EXPECT_EQ(m.code(record[0]), std::lround(128 + made.volts[0] * 25)) << m.name;
        zsim::ChannelScale now;
        ASSERT_TRUE(instrument->Scale(m.channel, now));
        EXPECT_EQ(now.voltsPerDivision, 1);

        // A record set by hand replaces the signal.
        ASSERT_TRUE(instrument->SetRecord(m.channel, std::vector<int32_t>(m.points, 7)));
        EXPECT_FALSE(instrument->SignalPointsOf(m.channel, made)) << m.name;
        ASSERT_TRUE(instrument->SetScale(m.channel, first));
        ASSERT_TRUE(instrument->Record(m.channel, record));
        EXPECT_EQ(record[0], 7) << m.name;
    }
}

TEST(ScaledSignal, WhatAModelCannotHaveIsRefused) {
    for (const Model& m : kModels) {
        auto instrument = m.make();
        const auto flat = [](double, size_t) { return 0.0; };
        EXPECT_FALSE(instrument->SetScale("CH9", zsim::ChannelScale{1, 0, 1})) << m.name;
        EXPECT_FALSE(instrument->SetSignal("CH9", m.points, flat)) << m.name;
        EXPECT_FALSE(instrument->SetScale(m.channel, zsim::ChannelScale{0, 0, 1})) << m.name;
        EXPECT_FALSE(instrument->SetScale(m.channel, zsim::ChannelScale{1, 0, -1})) << m.name;
        EXPECT_FALSE(instrument->SetScale(m.channel, zsim::ChannelScale{1, NAN, 1})) << m.name;
        EXPECT_FALSE(instrument->SetSignal(m.channel, 0, flat)) << m.name;
        EXPECT_FALSE(instrument->SetSignal(m.channel, m.points, zsim::Signal())) << m.name;
        zsim::SignalPoints none;
        EXPECT_FALSE(instrument->SignalPointsOf(m.channel, none)) << m.name;
    }
    // The TDS's records are 1000 points long, and it knows MATH1 as MATH.
    zsim::Tds300 tds;
    EXPECT_FALSE(tds.SetSignal("CH1", 999, [](double, size_t) { return 0.0; }));
    EXPECT_TRUE(tds.SetScale("math1", zsim::ChannelScale{2, 0, 1}));
    zsim::ChannelScale math;
    ASSERT_TRUE(tds.Scale("MATH", math));
    EXPECT_EQ(math.voltsPerDivision, 2);
}

TEST(ScaledSignal, TheBenchsSignalsAreInVoltsAndItsScalesCanBeSet) {
    for (const zsim::DemoRow& row : zsim::DemoRows()) {
        auto instrument = zsim::MakeDemoInstrument(row.address);
        for (const zsim::DemoSignal& s : row.signals) {
            zsim::SignalPoints made;
            zsim::ChannelScale scale;
            if (!instrument->Scale(s.channel, scale)) {
                EXPECT_FALSE(instrument->SignalPointsOf(s.channel, made)) << row.address;
                continue;  // an instrument of codes
            }
            ASSERT_TRUE(instrument->SignalPointsOf(s.channel, made)) << row.address << s.channel;
            // On the screen: within its 4 divisions either side of the centre.
            for (double v : made.volts) {
                ASSERT_LE(std::fabs(v + scale.offset), 4 * scale.voltsPerDivision)
                    << row.address << " " << s.channel;
            }
        }
    }
    zsim::Reset();
    zsim::InstallDemoBench();
    const zsim::DemoRow row = zsim::DemoRowsOf("lc9350").at(0);
    const std::string channel = row.signals.at(0).channel;
    EXPECT_TRUE(zsim::SetDemoScale(row.address, channel, zsim::ChannelScale{2, 1, 1e-6}));
    EXPECT_FALSE(zsim::SetDemoScale(row.address, "XX", zsim::ChannelScale{2, 1, 1e-6}));
    EXPECT_FALSE(zsim::SetDemoScale("DEV99", channel, zsim::ChannelScale{2, 1, 1e-6}));
    EXPECT_EQ(zsim_SetDemoScale(row.address.c_str(), channel.c_str(), 0.1, 0, 1e-3), 1);
    EXPECT_EQ(zsim_SetDemoScale(nullptr, channel.c_str(), 0.1, 0, 1e-3), 0);
    // The RHX families carry no scale.
    const zsim::DemoRow rhx = zsim::DemoRowsOf("rhx6000").at(0);
    EXPECT_FALSE(
        zsim::SetDemoScale(rhx.address, rhx.signals.at(0).channel, zsim::ChannelScale{1, 0, 1}));
    zsim::Reset();
}

}  // namespace
