// A simulated RVT8800/8800U: CH1, CH2, MEM1 and MEM2, each answering "ON" or
// "OFF", and a record of 4096 codes, each an 8-bit code (0..255).
#pragma once

#include "RhxDialectInstrument.h"

namespace zsim {

class ZSIM_API Rvt8800 : public RhxDialectInstrument {
public:
    static constexpr size_t kBytes = 4096;
    // An RVT8801 in storage mode, running, with CH1 on and a ramp on every channel.
    Rvt8800();
};

}  // namespace zsim
