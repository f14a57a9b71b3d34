// The RHX4403A and RVT8801 of the demonstration bench: the channels that show
// a signal are on, the others as the instrument starts.
#include "../DemoRegistry.h"
#include "RhxInstruments.h"

namespace zsim {

namespace {

template <class Scope>
std::shared_ptr<Scope> WithSignalsOn(std::shared_ptr<Scope> scope,
                                     const std::vector<DemoSignal>& signals) {
    for (const DemoSignal& s : signals) {
        scope->SetChannelOn(s.channel, true);
    }
    return scope;
}

const DemoRegistration kRhx4403{
    {"DEV3",
     "rhx4402",
     "RHX4403A",
     "RHX4403A",
     {{"CH1", WaveShape::Sine}, {"CH2", WaveShape::RingingSquare}, {"REF1", WaveShape::Ramp}},
     [](const std::vector<DemoSignal>& signals) -> std::shared_ptr<Instrument> {
         auto scope = std::make_shared<Rhx4402Instrument>();
         scope->SetIdentity("RHX4403A");
         return WithSignalsOn(scope, signals);
     },
     [](WaveShape shape, uint32_t step) {
         return DemoCodes(shape, Rhx4402Instrument::kWords, 65536, step);
     },
     {{"COM3", Terminator::None, ""}}}};

// Four points per sample: the plug-in adds them up.
const DemoRegistration kRvt8801{
    {"DEV6",
     "rvt8800",
     "RVT8801",
     "RVT8801",
     {{"CH1", WaveShape::RingingSquare}, {"CH2", WaveShape::Ramp}, {"MEM1", WaveShape::Sine}},
     [](const std::vector<DemoSignal>& signals) -> std::shared_ptr<Instrument> {
         return WithSignalsOn(std::make_shared<Rvt8800Instrument>(), signals);
     },
     [](WaveShape shape, uint32_t step) {
         return DemoCodes(shape, Rvt8800Instrument::kBytes, 256, step);
     },
     {{"COM5", Terminator::CrLf, ""}}}};

}  // namespace

}  // namespace zsim
