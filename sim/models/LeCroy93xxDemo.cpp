// The LeCroy instruments of the demonstration bench.
#include "../DemoRegistry.h"
#include "LeCroy93xx.h"

namespace zsim {

namespace {

constexpr size_t kRecord = 49152;  // 12288 points at sparsing 4

// 8-bit ADC code in the high byte as a signed value; the low byte is noise.
std::vector<int32_t> Record(WaveShape shape, uint32_t step) {
    std::vector<int32_t> words;
    words.reserve(kRecord);
    uint32_t low = 0x5A;
    for (int32_t code : DemoCodes(shape, kRecord, 256, step)) {
        low = (low * 75 + 74) % 257;
        words.push_back(static_cast<int16_t>(
            static_cast<uint16_t>(((static_cast<uint32_t>(code) ^ 0x80) << 8) | (low & 0xFF))));
    }
    return words;
}

const DemoRegistration k9354{{"DEV1",
                              "lc9350",
                              "LeCroy 9354AM",
                              "LeCroy 9354",
                              {{"C1", WaveShape::Sine},
                               {"C2", WaveShape::RingingSquare},
                               {"C3", WaveShape::Ramp},
                               {"C4", WaveShape::DecayingBurst}},
                              [](const std::vector<DemoSignal>&) -> std::shared_ptr<Instrument> {
                                  return std::make_shared<LeCroy93xx>("9354AM");
                              },
                              Record,
                              {{"COM2", Terminator::CrLf, ""}}}};

const DemoRegistration k9350{{"DEV2",
                              "lc9350",
                              "LeCroy 9350AM",
                              "LeCroy 9350",
                              {{"C1", WaveShape::Ramp}, {"C2", WaveShape::DecayingBurst}},
                              [](const std::vector<DemoSignal>&) -> std::shared_ptr<Instrument> {
                                  return std::make_shared<LeCroy93xx>("9350AM");
                              },
                              Record,
                              {}}};

}  // namespace

}  // namespace zsim
