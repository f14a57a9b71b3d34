// The RHX6104 of the demonstration bench, in dual mode.
#include "../DemoRegistry.h"
#include "Rhx6000.h"

namespace zsim {

namespace {

// Only CH1 and CH2 show signals; the codes lambda gives kPoints codes with 256 levels, which fits
// the model's one-byte codes.
const DemoRegistration kRhx6104{
    {"DEV4",
     "rhx6000",
     "RHX6104, dual mode",
     "RHX6000 (dual)",
     {{"CH1", WaveShape::Sine}, {"CH2", WaveShape::RingingSquare}},
     [](const std::vector<DemoSignal>&) -> std::shared_ptr<Instrument> {
         auto scope = std::make_shared<Rhx6000>();
         // VMODE? answers DUAL, the same value the dialect table gives at construction; the signal
         // list goes unused because this model has no per-channel ON property.
         scope->SetVerticalMode("DUAL");
         return scope;
     },
     [](WaveShape shape, uint32_t step) { return DemoCodes(shape, Rhx6000::kPoints, 256, step); },
     {{"COM4", Terminator::Lf, ""}}}};

}  // namespace

}  // namespace zsim
