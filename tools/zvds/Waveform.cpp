/*
 * Fills a Waveform from the plug-in's ReadWaveform export, sized from the announced point count.
 * Volts are reset to an empty ChannelVolts first, and replaced by the ScaleReader's result only
 * after a zero result with a reader given.
 */
#include "Waveform.h"

#include <algorithm>

namespace zvds_tool {

int32_t ReadChannel(const zhost::PluginLibrary& plugin, int32_t handle,
                    const zhost::ChannelInfo& channel, Waveform& waveform, ScaleReader* scales) {
    waveform.channel = channel.name;
    waveform.volts = ChannelVolts();
    // The export writes the announced point count; never less than one.
    waveform.samples.assign(static_cast<size_t>(std::max<int32_t>(channel.points, 1)), 0);
    const int32_t result =
        plugin.ReadWaveform(handle, channel.name.c_str(), waveform.samples.data(), 0);
    if (result == 0 && scales != nullptr) {
        waveform.volts = scales->Read(handle, channel.name, waveform.samples);
    }
    return result;
}

}  // namespace zvds_tool
