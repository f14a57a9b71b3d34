/*
 * Builds the simulated RHX4402A from a dialect model with eight channels that each answer ON or
 * OFF, "PAU" pausing, two bytes per code, records of any length sent as one block, then loads a
 * ramp.
 */
#include "Rhx4402.h"

namespace zsim {

Rhx4402::Rhx4402()
    : RhxDialectInstrument(RhxModel{"RHX4402A",
                                    {"CH1", "CH2", "CH3", "CH4", "REF1", "REF2", "REF3", "REF4"},
                                    RhxChannelRule::kEachAnsweringOn,
                                    "PAU",
                                    2,
                                    0,
                                    1}) {
    SetChannelOn("CH1", true);
    std::vector<int32_t> ramp(kWords);
    for (size_t i = 0; i < kWords; ++i) {
        // The step of 64 spreads the 1024 codes over the 16-bit range: 0, 64, ..., 1023 × 64 =
        // 65472.
        ramp[i] = static_cast<int32_t>(i * 64);
    }
    for (const std::string& name : ChannelNames()) {
        SetRecord(name, ramp);
    }
}

}  // namespace zsim
