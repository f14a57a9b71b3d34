// One captured channel, and the pictures the tool makes of traces: an SVG
// plot and a preview line for the terminal.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Families.h"

namespace zvds_tool {

struct Trace {
    std::string channel;
    std::vector<uint16_t> samples;
};

// A scope screen: 10 x 8 graticule over the source's code scale (its
// highest code at the top), sample-index ticks at round numbers along the
// bottom, codes up the side with the axis' title, one colour and path per
// channel, and a legend with each channel's minimum and maximum (or why it
// was not read: `errors`, one per trace, "" where it was). `time`: when the
// capture was taken, ISO 8601 UTC.
void WriteSvg(std::ostream& out, const std::vector<Trace>& traces, const CaptureSource& source,
              const std::string& time, const std::vector<std::string>* errors = nullptr);

// Round tick values (1, 2 or 5 times a power of ten apart) from 0 to `last`,
// about `wanted` of them.
std::vector<size_t> RoundTicks(size_t last, size_t wanted);

// A single line of block characters, `width` wide, for the terminal; the
// full height is `fullScale`.
std::string Preview(const std::vector<uint16_t>& samples, size_t width, uint32_t fullScale);

std::string JsonString(const std::string& text);

}  // namespace zvds_tool
