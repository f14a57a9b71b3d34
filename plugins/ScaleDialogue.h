// How a family tells its scale: the query that asks the instrument for its
// volts and time scale after a plug-in read a channel, the parse of the
// reply, and how the plug-in made its samples of the instrument's points.
// Compiled into the host tool (and its tests and fuzz targets), never into a
// plug-in: the plug-ins deliver codes, as the host expects.
//
// A family declares its dialogue in its own folder (SCALE_SOURCES of
// zvds_add_plugin) and defines it under its short name, which is where the
// generated list (ZvdsScales.h) finds it:
//
//     namespace zvds_scales {
//     extern const zvds::ScaleDialogue acx300;
//     const zvds::ScaleDialogue acx300 = {...};
//     }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zvds {

// The instrument's scale as its reply gives it, for one channel.
struct InstrumentScale {
    // volts = voltsAtCodeZero + code x voltsPerCode, for the instrument's
    // 8-bit code (0..255) as the plug-in takes it; voltsPerCode is one
    // code's step, the resolution of every volt the tool shows.
    double voltsPerCode = 0;
    double voltsAtCodeZero = 0;
    // The time from the trigger of transferred point n (from 0):
    // firstPointSeconds + n x secondsPerPoint.
    double firstPointSeconds = 0;
    double secondsPerPoint = 0;
    // The points the instrument transfers (what the plug-in had to convert).
    uint32_t points = 0;
    // The instrument's screen, for a plot: 8 divisions of voltsPerDivision
    // around centreVolts, 10 of secondsPerDivision from screenStartSeconds.
    double voltsPerDivision = 0;
    double centreVolts = 0;
    double secondsPerDivision = 0;
    double screenStartSeconds = 0;
};

// What a delivered sample stands for: the mean of the instrument's codes of
// transferred points `first` to `last`.
struct SamplePoints {
    double code = 0;
    uint32_t first = 0;
    uint32_t last = 0;
};

// How the reply to the scale query ends.
enum class ScaleReply {
    kText,   // at the line end (END on GPIB, the termination character on a serial line)
    kBlock,  // with an IEEE 488.2 definite-length block, which may hold any byte
};

struct ScaleDialogue {
    // The query for a channel the plug-in has just read.
    std::string (*query)(const std::string& channel);
    ScaleReply reply;
    size_t replyLimit;  // the most bytes of a reply that are kept
    // Reads the scale from the first `received` bytes of a reply, reading
    // nothing beyond them; false with `reason` (one line, for a person) when
    // the reply does not give a scale the samples can be turned into volts by.
    bool (*parse)(const uint8_t* reply, size_t received, InstrumentScale& scale,
                  std::string& reason);
    // What delivered sample `index` of value `value` stands for, inverting
    // the plug-in's conversion for the points `scale` says were transferred;
    // false for a sample that holds no measurement (beyond the points, or a
    // value the conversion cannot give).
    bool (*sample)(const InstrumentScale& scale, size_t index, uint16_t value,
                   SamplePoints& points);
};

}  // namespace zvds
