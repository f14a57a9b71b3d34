// A simulated Morvane RHX6000 oscilloscope: its vertical mode ("VMODE?")
// tells which inputs hold a waveform, "PAUSE ON"/"PAUSE OFF" pause it and
// "PAUSE?" answers "ON" or "OFF", and each of its 22 channels (two inputs,
// twenty reference memories) holds a record of 1024 8-bit codes, sent in
// blocks of 128 points with "WAV STA"/"WAV END" choosing the blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RhxDialectInstrument.h"

namespace zsim {

class ZSIM_API Rhx6000 : public RhxDialectInstrument {
public:
    static constexpr size_t kPoints = 1024;
    static constexpr size_t kBlocks = 8;  // the record is sent in blocks of 128 points

    // A running RHX6104 in storage mode, vertical mode "DUAL", every channel
    // holding its own ramp (see DefaultRecord).
    Rhx6000();

    // What "VMODE?" answers: "DUAL", "CH1", "CH2", "ADD", ...
    void SetVerticalMode(std::string mode) { SetProperty("vmode", std::move(mode)); }

    // A ramp that starts at a value of its own for every channel.
    static std::vector<int32_t> DefaultRecord(const std::string& channel);
};

}  // namespace zsim
