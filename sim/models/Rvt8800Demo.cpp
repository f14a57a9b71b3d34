// The RVT8801 of the demonstration bench: the channels that show a signal
// are on, the others as the instrument starts.
#include "../DemoRegistry.h"
#include "Rvt8800.h"

namespace zsim {

namespace {

// Four points per sample: the plug-in adds them up.
const DemoRegistration kRvt8801{
    {"DEV6",
     "rvt8800",
     "RVT8801",
     "RVT8801",
     {{"CH1", WaveShape::RingingSquare}, {"CH2", WaveShape::Ramp}, {"MEM1", WaveShape::Sine}},
     [](const std::vector<DemoSignal>& signals) -> std::shared_ptr<Instrument> {
         auto scope = std::make_shared<Rvt8800>();
         for (const DemoSignal& s : signals) {
             scope->SetChannelOn(s.channel, true);
         }
         return scope;
     },
     [](WaveShape shape, uint32_t step) { return DemoCodes(shape, Rvt8800::kBytes, 256, step); },
     {{"COM5", Terminator::CrLf, ""}}}};

}  // namespace

}  // namespace zsim
