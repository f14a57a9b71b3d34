/*
 * Turns one channel's sample codes into volts and seconds by the instrument's scale, parsed from
 * the raw reply or given already. For each sample, the dialogue decides whether it holds a
 * measurement and which points and code it covers.
 */
#include "ChannelVolts.h"

#include <cmath>
#include <limits>

namespace zvds_tool {

ChannelVolts ApplyScale(const zvds::ScaleDialogue& dialogue, const uint8_t* reply, size_t received,
                        const std::vector<uint16_t>& samples) {
    zvds::InstrumentScale scale;
    std::string reason;
    if (!dialogue.parse(reply, received, scale, reason)) {
        // A reply that does not parse gives known false, the parser's reason and empty vectors.
        ChannelVolts unknown;
        unknown.reason = reason;
        return unknown;
    }
    return ApplyScale(dialogue, scale, samples);
}

ChannelVolts ApplyScale(const zvds::ScaleDialogue& dialogue, const zvds::InstrumentScale& scale,
                        const std::vector<uint16_t>& samples) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    ChannelVolts channel;
    // The channel is known even if no sample converts. The vectors start all NaN and only samples
    // the dialogue accepts are filled.
    channel.known = true;
    channel.scale = scale;
    channel.volts.assign(samples.size(), none);
    channel.seconds.assign(samples.size(), none);
    for (size_t i = 0; i < samples.size(); ++i) {
        zvds::SamplePoints points;
        if (!dialogue.sample(scale, i, samples[i], points)) {
            continue;
        }
        // The middle of the sample's span of points: first 0 and last 11 give 5.5, so seconds =
        // firstPointSeconds + 5.5 * secondsPerPoint.
        const double middle = (static_cast<double>(points.first) + points.last) / 2;
        const double volts = scale.voltsAtCodeZero + points.code * scale.voltsPerCode;
        const double seconds = scale.firstPointSeconds + middle * scale.secondsPerPoint;
        // A scale at the edge of the doubles' range can still overflow here.
        if (std::isfinite(volts) && std::isfinite(seconds)) {
            channel.volts[i] = volts;
            channel.seconds[i] = seconds;
        }
    }
    return channel;
}

}  // namespace zvds_tool
