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
typedef size_t (*RowCountFn)();
typedef const char* (*RowFieldFn)(size_t, const char*);
RowCountFn g_rowCount = nullptr;
RowFieldFn g_rowField = nullptr;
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
    g_rowCount = reinterpret_cast<RowCountFn>(FindSymbol(library, "zsim_DemoRowCount"));
    g_rowField = reinterpret_cast<RowFieldFn>(FindSymbol(library, "zsim_DemoRowField"));
    return true;  // kept loaded: the plug-ins' sessions live in it
}

void SetBenchStep(uint32_t step) {
    if (g_benchStep != nullptr) {
        g_benchStep(step);
    }
}

std::vector<BenchRow> BenchRows() {
    std::vector<BenchRow> rows;
    if (g_rowCount == nullptr || g_rowField == nullptr) {
        return rows;
    }
    const size_t count = g_rowCount();
    for (size_t i = 0; i < count; ++i) {
        auto field = [&](const char* name) {
            const char* text = g_rowField(i, name);
            return std::string(text != nullptr ? text : "");
        };
        rows.push_back(BenchRow{field("address"), field("plugin"), field("tour")});
    }
    return rows;
}

}  // namespace zhost
