/*
 * Builds the simulated RHX6104 from a dialect model whose inputs are reported by vertical mode,
 * with "PAUSE" pausing, one byte per code, and kPoints codes per record sent in kBlocks blocks,
 * then stores a distinct default ramp on each of its 22 channels.
 */
#include "Rhx6000.h"

namespace zsim {

namespace {

std::vector<std::string> Rhx6000Channels() {
    std::vector<std::string> names = {"CH1", "CH2"};
    for (int i = 1; i <= 20; ++i) {
        names.push_back("REF" + std::to_string(i));
    }
    return names;
}

}  // namespace

Rhx6000::Rhx6000()
    : RhxDialectInstrument(RhxModel{"RHX6104", Rhx6000Channels(), RhxChannelRule::kByVerticalMode,
                                    "PAUSE", 1, kPoints, kBlocks}) {
    for (const std::string& name : ChannelNames()) {
        SetRecord(name, DefaultRecord(name));
    }
}

std::vector<int32_t> Rhx6000::DefaultRecord(const std::string& channel) {
    unsigned seed = 0;
    for (char c : channel) {
        // The name is hashed so that each channel starts at its own value; for "CH1": 67, then 67
        // × 31 + 72 = 2149, then 2149 × 31 + 49 = 66668.
        seed = seed * 31 + static_cast<unsigned char>(c);
    }
    std::vector<int32_t> codes(kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
        // The cast to uint8_t wraps the ramp every 256 codes; for CH1, 66668 mod 256 is 108, so
        // the codes run 108, 109, ..., 255, 0, 1, ...
        codes[i] = static_cast<uint8_t>(seed + i);
    }
    return codes;
}

}  // namespace zsim
