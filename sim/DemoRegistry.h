// How a model file puts its instruments on the demonstration bench: each
// family's file registers its own rows, and DemoBench.cpp assembles the
// bench from them without naming a family. The simulator is one shared
// library built from every model file, so every registration has run before
// anyone asks for the bench.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DemoBench.h"

namespace zsim {

// One instrument of the bench on GPIB, and its serial twins.
struct DemoStation {
    const char* address;     // "DEV5"
    const char* plugin;      // the short name of the plug-in that reads it
    const char* instrument;  // the model as people name it
    const char* tour;        // zvds demo's label; "" when the tour passes it by
    std::vector<DemoSignal> signals;
    // The instrument as the bench has it, before its signals are loaded.
    std::shared_ptr<Instrument> (*make)(const std::vector<DemoSignal>& signals);
    // The record of a signal at a capture step, as SetRecord takes it; null
    // for an instrument that is given its signals in volts.
    std::vector<int32_t> (*record)(WaveShape shape, uint32_t step);
    // The same instrument on serial ports, each showing what this one shows.
    struct Twin {
        const char* address;  // "COM1"
        Terminator terminator;
        const char* tour;
    };
    std::vector<Twin> twins;
};

// An instrument that tells its scale is given its signals in volts
// (DemoVolts, made for the channel's first scale), which it digitises into
// records of `points` points with each channel's scale.
struct DemoScaled {
    size_t points = 0;  // 0: a station of codes (DemoStation::record)
    ChannelScale scale;
    // Channels with a scale of their own (a reference stored at another
    // setting), by name.
    std::vector<std::pair<std::string, ChannelScale>> own;

    // The first scale of a channel.
    ChannelScale Of(const std::string& channel) const {
        for (const auto& c : own) {
            if (c.first == channel) {
                return c.second;
            }
        }
        return scale;
    }
};

// Registers a station; a model file keeps one of these per instrument it
// puts on the bench, at namespace scope.
class ZSIM_API DemoRegistration {
public:
    explicit DemoRegistration(DemoStation station, DemoScaled scaled = DemoScaled());
};

// `points` instrument codes of a shape at a capture step, `levels` steps over
// the screen (Quantise of the bench's signal).
ZSIM_API std::vector<int32_t> DemoCodes(WaveShape shape, size_t points, uint32_t levels,
                                        uint32_t step);

}  // namespace zsim
