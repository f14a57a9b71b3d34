// One channel of a capture in volts and seconds, from the scale its
// instrument told: each delivered sample's mean code in volts, its points'
// middle in seconds from the trigger.
//
// Within one code's step: a sample's volts come from the instrument's own
// codes exactly (the LeCroy's mean of twelve codes from the sum the plug-in
// kept; the TDS's code itself), so they differ from what the instrument
// measured by less than one step of its 8-bit code (ChannelVolts::scale's
// voltsPerCode): the LeCroy's words carry more bits below the code, which the
// plug-in leaves out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ScaleDialogue.h"

namespace zvds_tool {

struct ChannelVolts {
    // False: the channel stays in codes, and `reason` says why (empty when
    // its family tells no scale, or nobody asked).
    bool known = false;
    std::string reason;
    // The channel's first capture that stays in codes for this reason since
    // it last had a scale (ScaleReader): the one to tell a person about.
    bool newReason = false;
    zvds::InstrumentScale scale;
    std::vector<double> volts;    // one per sample; NaN where it holds no measurement
    std::vector<double> seconds;  // one per sample, from the trigger; NaN likewise
};

// The samples in volts and seconds by the scale in the first `received`
// bytes of the instrument's reply to the dialogue's query.
ChannelVolts ApplyScale(const zvds::ScaleDialogue& dialogue, const uint8_t* reply, size_t received,
                        const std::vector<uint16_t>& samples);

// The same with the scale read already.
ChannelVolts ApplyScale(const zvds::ScaleDialogue& dialogue, const zvds::InstrumentScale& scale,
                        const std::vector<uint16_t>& samples);

}  // namespace zvds_tool
