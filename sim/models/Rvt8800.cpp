/*
 * Builds the simulated RVT8801 from a dialect model with four channels answering ON or OFF, "PAU"
 * pausing, one byte per code, any record length and one block, then turns CH1 on and loads a ramp
 * everywhere.
 */
#include "Rvt8800.h"

namespace zsim {

Rvt8800::Rvt8800()
    : RhxDialectInstrument(RhxModel{"RVT8801",
                                    {"CH1", "CH2", "MEM1", "MEM2"},
                                    RhxChannelRule::kEachAnsweringOn,
                                    "PAU",
                                    1,
                                    0,
                                    1}) {
    SetChannelOn("CH1", true);
    std::vector<int32_t> ramp(kBytes);
    for (size_t i = 0; i < kBytes; ++i) {
        // The mask wraps the ramp so it runs 0 to 255 sixteen times.
        ramp[i] = static_cast<int32_t>(i & 0xFF);
    }
    for (const std::string& name : ChannelNames()) {
        SetRecord(name, ramp);
    }
}

}  // namespace zsim
