// One captured channel, and the pictures the tool makes of traces: an SVG
// plot and a preview line for the terminal.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zvds_tool {

struct Trace {
    std::string channel;
    std::vector<uint16_t> samples;
};

struct PlotLabel {
    std::string family;  // the plug-in's family name (or its file name when unknown)
    std::string plugin;  // the plug-in file
    std::string address;
    std::string time;    // when the capture was taken, ISO 8601 UTC
    uint32_t fullScale;  // the family's highest code: the top of the graticule
};

// A scope screen: 10 x 8 graticule with sample-index ticks along the bottom
// and the code scale up the side, one colour and path per channel, and a
// legend with each channel's minimum and maximum.
void WriteSvg(std::ostream& out, const std::vector<Trace>& traces, const PlotLabel& label);

// A single line of block characters, `width` wide, for the terminal; the
// full height is `fullScale`.
std::string Preview(const std::vector<uint16_t>& samples, size_t width, uint32_t fullScale);

std::string JsonString(const std::string& text);

}  // namespace zvds_tool
