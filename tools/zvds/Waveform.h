// One channel of a capture: the plug-in's samples and, where the instrument
// told its scale, the same in volts and seconds; and the read that fills it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ChannelVolts.h"
#include "PluginLibrary.h"
#include "ScaleReader.h"

namespace zvds_tool {

struct Waveform {
    std::string channel;
    std::vector<uint16_t> samples;
    // The samples in volts and seconds, where the instrument told its scale.
    ChannelVolts volts;
};

// Reads one waveform of `channel` into `waveform`; the export's result. With
// `scales`, a good read is followed by the instrument's scale (waveform.volts).
int32_t ReadChannel(const zhost::PluginLibrary& plugin, int32_t handle,
                    const zhost::ChannelInfo& channel, Waveform& waveform,
                    ScaleReader* scales = nullptr);

}  // namespace zvds_tool
