// The simulated bench of the host tool's demonstration: instruments at fixed
// GPIB addresses, showing signals like a real bench, and serial twins of them
// at 9600 baud. It is one table, DemoRows(): the GPIB rows by address number,
// then the serial rows by port number. README.md's bench table lists the same
// rows (a test holds them together), and the host tool reads them through
// zsim_DemoRowCount/zsim_DemoRowField. Each family's model file contributes
// its own rows (DemoRegistry.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Control.h"
#include "Waveforms.h"

namespace zsim {

// The signal shown on a channel.
struct DemoSignal {
    std::string channel;
    WaveShape shape;
};

// One instrument of the bench at one address.
struct DemoRow {
    std::string address;              // as a host gives it: "DEV1", "COM1"
    std::string resource;             // "GPIB0::1::INSTR", "ASRL1::INSTR"
    std::string plugin;               // the short name of the plug-in that reads it
    std::string instrument;           // the model as people name it
    std::string tour;                 // zvds demo's label; empty when the tour passes it by
    std::vector<DemoSignal> signals;  // a serial row shows its twin's
    bool serial = false;
    Terminator terminator = Terminator::Lf;  // what a serial row sends after blocks
    std::string twin;  // the GPIB address a serial row shows (a GPIB row's own)
};

// Every row of the bench: GPIB rows by number, then serial rows by number.
ZSIM_API const std::vector<DemoRow>& DemoRows();
// The rows that the plug-in `plugin` (a short name) reads; none for another.
ZSIM_API std::vector<DemoRow> DemoRowsOf(const std::string& plugin);
// "C1 sine, C2 ringing square": a row's signals as people read them.
ZSIM_API std::string DemoSignalsText(const DemoRow& row);

// Puts the bench's instruments at their resources.
ZSIM_API void InstallDemoBench();

// A new instrument of the bench as it stands at `address` (a row's address),
// with its signals at step 0; null for another address. A family-neutral way
// to a good instrument of a family: MakeDemoInstrument(DemoRowsOf(name)[0].address).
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

// A signal of the bench in volts at a capture step, for an instrument whose
// screen is `scale`: the shape fills 80% of the screen's 4 divisions either
// side of the centre line (at -offset volts) over the 10 divisions of the
// screen's time (the trigger in the middle), with noise of 2% of that.
ZSIM_API Signal DemoVolts(WaveShape shape, uint32_t step, const ChannelScale& scale);

// Sets the scale of a channel of the installed bench (an instrument that
// tells its scale digitises its signal anew); false for an address or
// channel the bench does not have, or an instrument without a scale.
ZSIM_API bool SetDemoScale(const std::string& address, const std::string& channel,
                           const ChannelScale& scale);

}  // namespace zsim

// For programs that load the simulator at run time (the host tool).
extern "C" ZSIM_API void zsim_InstallDemoBench();
extern "C" ZSIM_API void zsim_SetDemoStep(uint32_t step);
// The bench's rows: how many, and a field of one by name ("address",
// "resource", "plugin", "instrument", "tour", "signals", "terminator": "LF",
// "CR LF" or "none" after blocks on a serial line, empty on GPIB; "channel":
// the first channel with a signal). Null for a
// row or field that does not exist; the text lives as long as the library.
extern "C" ZSIM_API size_t zsim_DemoRowCount();
extern "C" ZSIM_API const char* zsim_DemoRowField(size_t row, const char* field);
// zsim::SetDemoScale for such programs: non-zero when the scale was set.
extern "C" ZSIM_API int zsim_SetDemoScale(const char* address, const char* channel,
                                          double voltsPerDivision, double offset,
                                          double secondsPerDivision);
// Switches the transcript of VISA calls on (the default) or off: a program
// that never reads it would otherwise grow with every call it makes.
extern "C" ZSIM_API void zsim_SetRecording(int on);
