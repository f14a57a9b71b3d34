// The TDS 320 of the demonstration bench, on GPIB and on a serial port.
#include "../DemoRegistry.h"
#include "Tds300.h"

namespace zsim {

namespace {

const DemoRegistration kTds320{
    {"DEV5",
     "tds300",
     "TDS 320",
     "Tektronix TDS 320",
     {{"CH1", WaveShape::Sine},
      {"CH2", WaveShape::DecayingBurst},
      {"MATH1", WaveShape::RingingSquare},
      {"REF1", WaveShape::Ramp},
      {"REF2", WaveShape::Ramp}},
     [](const std::vector<DemoSignal>&) -> std::shared_ptr<Instrument> {
         return std::make_shared<Tds300>("TDS 320");
     },
     [](WaveShape shape, uint32_t step) { return DemoCodes(shape, Tds300::kPoints, 256, step); },
     {{"COM1", Terminator::Lf, "TDS 320 (serial)"}}}};

}  // namespace

}  // namespace zsim
