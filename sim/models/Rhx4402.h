// A simulated RHX4402A/4403A: CH1 to CH4 and REF1 to REF4, each answering
// "ON" or "OFF", and a record of 1024 codes, each the instrument's 16-bit
// word (0..65535), sent as words.
#pragma once

#include "RhxDialectInstrument.h"

namespace zsim {

class ZSIM_API Rhx4402 : public RhxDialectInstrument {
public:
    static constexpr size_t kWords = 1024;
    // An RHX4402A in storage mode, running, with CH1 on and a ramp on every channel.
    Rhx4402();
};

}  // namespace zsim
