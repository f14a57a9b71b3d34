// The RHX4403A of the demonstration bench: the channels that show a signal
// are on, the others as the instrument starts.
#include "../DemoRegistry.h"
#include "Rhx4402.h"

namespace zsim {

namespace {

const DemoRegistration kRhx4403{
    {"DEV3",
     "rhx4402",
     "RHX4403A",
     "RHX4403A",
     {{"CH1", WaveShape::Sine}, {"CH2", WaveShape::RingingSquare}, {"REF1", WaveShape::Ramp}},
     [](const std::vector<DemoSignal>& signals) -> std::shared_ptr<Instrument> {
         auto scope = std::make_shared<Rhx4402>();
         scope->SetIdentity("RHX4403A");
         for (const DemoSignal& s : signals) {
             scope->SetChannelOn(s.channel, true);
         }
         return scope;
     },
     [](WaveShape shape, uint32_t step) { return DemoCodes(shape, Rhx4402::kWords, 65536, step); },
     {{"COM3", Terminator::None, ""}}}};

}  // namespace

}  // namespace zsim
