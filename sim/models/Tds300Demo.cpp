// The TDS 320 of the demonstration bench, on GPIB and on a serial port.
#include "../DemoRegistry.h"
#include "Tds300.h"

namespace zsim {

namespace {

// A record of 1000 points at 200 mV and 100 us a division; REF2 was stored
// at 500 mV and 250 us a division with an offset of -500 mV.
DemoScaled BenchScale() {
    DemoScaled scaled;
    scaled.points = Tds300::kPoints;
    scaled.scale.voltsPerDivision = 0.2;
    scaled.scale.offset = 0;
    scaled.scale.secondsPerDivision = 1e-4;
    ChannelScale stored;
    stored.voltsPerDivision = 0.5;
    stored.offset = -0.5;
    stored.secondsPerDivision = 2.5e-4;
    scaled.own.push_back({"REF2", stored});
    return scaled;
}

const DemoRegistration kTds320{{"DEV5",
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
                                nullptr,
                                {{"COM1", Terminator::Lf, "TDS 320 (serial)"}}},
                               BenchScale()};

}  // namespace

}  // namespace zsim
