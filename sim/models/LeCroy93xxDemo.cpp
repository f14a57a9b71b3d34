// The LeCroy instruments of the demonstration bench.
#include "../DemoRegistry.h"
#include "LeCroy93xx.h"

namespace zsim {

namespace {

// 12288 points at sparsing 4, at 500 mV and 50 us a division.
DemoScaled BenchScale() {
    // The point count is the 12288 points times the sparsing of 4, which gives 49152; with an
    // offset of 0 the trace has no vertical shift.
    DemoScaled scaled;
    scaled.points = 49152;
    scaled.scale.voltsPerDivision = 0.5;
    scaled.scale.offset = 0;
    scaled.scale.secondsPerDivision = 5e-5;
    return scaled;
}

// This entry lists four channels, C1 to C4, each with its own wave shape, and gives nullptr where
// the RHX entries pass a lambda that builds DemoCodes.
const DemoRegistration k9354{{"DEV1",
                              "lc9350",
                              "LeCroy 9354AM",
                              "LeCroy 9354",
                              {{"C1", WaveShape::Sine},
                               {"C2", WaveShape::RingingSquare},
                               {"C3", WaveShape::Ramp},
                               {"C4", WaveShape::DecayingBurst}},
                              [](const std::vector<DemoSignal>&) -> std::shared_ptr<Instrument> {
                                  // The factory ignores the signal list, so every channel is left
                                  // exactly as the LeCroy93xx constructor sets it.
                                  return std::make_shared<LeCroy93xx>("9354AM");
                              },
                              nullptr,
                              {{"COM2", Terminator::CrLf, ""}}},
                             BenchScale()};

// Only C1 and C2 are listed, and the last list is empty where k9354 names COM2 with CR LF; the
// scale is the same BenchScale().
const DemoRegistration k9350{{"DEV2",
                              "lc9350",
                              "LeCroy 9350AM",
                              "LeCroy 9350",
                              {{"C1", WaveShape::Ramp}, {"C2", WaveShape::DecayingBurst}},
                              [](const std::vector<DemoSignal>&) -> std::shared_ptr<Instrument> {
                                  return std::make_shared<LeCroy93xx>("9350AM");
                              },
                              nullptr,
                              {}},
                             BenchScale()};

}  // namespace

}  // namespace zsim
