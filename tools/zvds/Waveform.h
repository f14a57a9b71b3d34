// One channel of a capture: the plug-in's samples and, where the instrument
// told its scale, the same in volts and seconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ChannelVolts.h"

namespace zvds_tool {

struct Waveform {
    std::string channel;
    std::vector<uint16_t> samples;
    // The samples in volts and seconds, where the instrument told its scale.
    ChannelVolts volts;
};

}  // namespace zvds_tool
