// The simulated bench of the host tool's demonstration: one instrument of each
// family at a fixed address, showing signals like a real bench.
//
//   DEV1  LeCroy 9354AM   C1 sine, C2 ringing square, C3 ramp, C4 decaying burst
//   DEV2  LeCroy 9350AM   C1 ramp, C2 decaying burst
//   DEV3  RHX4403A        CH1 sine, CH2 ringing square, REF1 ramp (others off)
//   DEV4  RHX6104 (DUAL)  CH1 sine, CH2 ringing square, REF1..REF20 ramp
//   DEV5  TDS 320         CH1 sine, CH2 decaying burst, MATH1 ringing square, REF1/2 ramp
//   DEV6  RVT8801         CH1 ringing square, CH2 ramp, MEM1 sine (MEM2 off)
//
// and on serial ports at 9600 baud, each showing what its GPIB twin shows:
//
//   COM1  TDS 320   (as DEV5), LF after blocks
//   COM2  9354AM    (as DEV1), CR LF after blocks
//   COM3  RHX4403A  (as DEV3), nothing after blocks
//   COM4  RHX6104   (as DEV4), LF after blocks
//   COM5  RVT8801   (as DEV6), CR LF after blocks
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Bench.h"
#include "Waveforms.h"

namespace zsim {

// Puts the bench's instruments at their addresses (GPIB0::1 to GPIB0::6,
// ASRL1 to ASRL5).
ZSIM_API void InstallDemoBench();

// A new instrument of the bench as it stands at `address` (DEV1 to DEV6, or
// COM1 to COM5 for the serial twins), with its signals at step 0; null for
// another address.
ZSIM_API std::shared_ptr<Instrument> MakeDemoInstrument(const std::string& address);

// The signal shown on a channel of the bench; false when the bench has no
// such channel.
ZSIM_API bool DemoShape(const std::string& address, const std::string& channel, WaveShape& shape);

// The bench's signals move from capture to capture as free-running signals
// do: at `step` each has drifted along the screen and has fresh noise. Step 0
// is the bench as installed, and nothing moves it unless asked.
ZSIM_API Motion DemoMotion(WaveShape shape, uint32_t step);
constexpr uint32_t kDemoStepsPerPeriod = 25;

// Puts every signal of the installed bench at `step`.
ZSIM_API void SetDemoStep(uint32_t step);

// Points per record that each instrument of the bench quantises.
constexpr size_t kDemoLeCroyRecord = 49152;  // 12288 points at sparsing 4

}  // namespace zsim

// For programs that load the simulator at run time (the host tool).
extern "C" ZSIM_API void zsim_InstallDemoBench();
extern "C" ZSIM_API void zsim_SetDemoStep(uint32_t step);
// Switches the transcript of VISA calls on (the default) or off: a program
// that never reads it would otherwise grow with every call it makes.
extern "C" ZSIM_API void zsim_SetRecording(int on);
