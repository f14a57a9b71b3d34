// The pictures the tool makes of a capture's waveforms: an SVG plot (SvgPlot.cpp)
// and a preview line for the terminal (Preview.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Families.h"
#include "Waveform.h"

namespace zvds_tool {

// A scope screen: a 10 x 8 graticule, one colour and path per channel, and a
// legend with each channel's minimum and maximum (or why it was not read:
// `errors`, one per waveform, "" where it was). When a channel is in volts
// (the first such channel gives the screen), the graticule is the
// instrument's own: volts per division up the side and the time base along
// the bottom, with SI prefixes, each channel in volts against seconds (a
// channel left in codes is drawn over the screen's height and says so).
// Otherwise the source's code scale (its highest code at the top) up the
// side, and sample-index ticks at round numbers along the bottom. `time`:
// when the capture was taken, ISO 8601 UTC.
void WriteSvg(std::ostream& out, const std::vector<Waveform>& waveforms,
              const CaptureSource& source, const std::string& time,
              const std::vector<std::string>* errors = nullptr);

// Round tick values (1, 2 or 5 times a power of ten apart) from 0 to `last`,
// about `wanted` of them.
std::vector<size_t> RoundTicks(size_t last, size_t wanted);

// A single line of block characters, `width` wide, for the terminal; the
// full height is `fullScale`.
std::string Preview(const std::vector<uint16_t>& samples, size_t width, uint32_t fullScale);

// "500 mV", "-1.25 V", "50 us" (with the micro sign), "0 s": at most three
// significant digits with an SI prefix from p to M; a value below
// `resolution` / 1000 in size is 0.
std::string SiText(double value, const char* unit, double resolution = 0);

}  // namespace zvds_tool
