// The simulated VISA library with its demonstration bench, loaded at run time
// the way a program loads a VISA library (nothing of it is linked in), and
// driven through the C entries it offers such programs (sim/RuntimeControl.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zhost {

// The simulated VISA library: beside the program or in the installed tree
// (HelperLibraryPath).
std::string SimulatorPath();

// Loads the simulated VISA library so that plug-ins loaded afterwards bind
// it, and installs the demonstration bench. Not `global`: only for a layer
// that forwards to it (the VISA trace).
bool LoadSimulatedBench(std::string& error, bool global = true);

// Moves the simulated bench's signals to capture `step`; nothing without the bench.
void SetBenchStep(uint32_t step);

// What zvds demo needs of a row of the simulated bench, as the simulator
// exports it (its zsim_DemoRowField).
struct BenchRow {
    std::string address;     // "DEV1", "COM1"
    std::string plugin;      // the short name of the plug-in that reads it
    std::string tour;        // the demo's label; empty when the tour passes it by
    std::string instrument;  // the model it simulates
    std::string signals;     // its channels with a signal, blank-separated
    std::string channel;     // the channel to read first
};
// The rows of the bench that LoadSimulatedBench installed, in its order;
// none without it.
std::vector<BenchRow> BenchRows();
// The rows of the bench of the simulator `library` (an OpenLibrary handle);
// none when it offers no rows.
std::vector<BenchRow> BenchRowsOf(void* library);

}  // namespace zhost
