#include "SimulatedBench.h"

#include "Locations.h"
#include "SharedLibrary.h"

namespace zhost {

namespace {

#if defined(_WIN32)
const char* const kSimulatorFile = "VISA32.dll";
#else
const char* const kSimulatorFile = "libzvds_visa_sim.so";
#endif

typedef void (*StepFn)(uint32_t);
StepFn g_benchStep = nullptr;
void* g_simulator = nullptr;

}  // namespace

std::string SimulatorPath() {
    return HelperLibraryPath(kSimulatorFile);
}

bool LoadSimulatedBench(std::string& error, bool global) {
    const std::string path = SimulatorPath();
    // Global, so that the plug-ins find the VISA functions in the process.
    void* library = OpenLibrary(path, global);
    if (library == nullptr) {
        error = "cannot load the simulated VISA library " + path + ": " + LastLoadError();
        return false;
    }
    typedef void (*InstallFn)();
    auto install = reinterpret_cast<InstallFn>(FindSymbol(library, "zsim_InstallDemoBench"));
    if (install == nullptr) {
        error = path + " has no demonstration bench";
        return false;
    }
    install();
    // No transcript: the tool never reads it, and a long capture run would
    // keep every call of it in memory.
    typedef void (*RecordingFn)(int);
    auto recording = reinterpret_cast<RecordingFn>(FindSymbol(library, "zsim_SetRecording"));
    if (recording != nullptr) {
        recording(0);
    }
    g_benchStep = reinterpret_cast<StepFn>(FindSymbol(library, "zsim_SetDemoStep"));
    g_simulator = library;
    return true;  // kept loaded: the plug-ins' sessions live in it
}

void SetBenchStep(uint32_t step) {
    if (g_benchStep != nullptr) {
        g_benchStep(step);
    }
}

std::vector<BenchRow> BenchRows() {
    return g_simulator != nullptr ? BenchRowsOf(g_simulator) : std::vector<BenchRow>();
}

std::vector<BenchRow> BenchRowsOf(void* library) {
    typedef size_t (*RowCountFn)();
    typedef const char* (*RowFieldFn)(size_t, const char*);
    const auto rowCount = reinterpret_cast<RowCountFn>(FindSymbol(library, "zsim_DemoRowCount"));
    const auto rowField = reinterpret_cast<RowFieldFn>(FindSymbol(library, "zsim_DemoRowField"));
    std::vector<BenchRow> rows;
    if (rowCount == nullptr || rowField == nullptr) {
        return rows;
    }
    const size_t count = rowCount();
    for (size_t i = 0; i < count; ++i) {
        // A field the row lacks is empty.
        auto field = [&](const char* name) {
            const char* text = rowField(i, name);
            return std::string(text != nullptr ? text : "");
        };
        rows.push_back(BenchRow{field("address"), field("plugin"), field("tour"),
                                field("instrument"), field("signals"), field("channel")});
    }
    return rows;
}

}  // namespace zhost
