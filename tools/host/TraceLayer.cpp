/*
 * Puts the trace layer in front of the VISA library the plug-ins would bind. It picks the real
 * library (the simulator, or the one FindVisaLibrary finds), loads the layer globally, and hands
 * the layer the real library's path and the output. On Windows both entries only report that
 * tracing is unavailable.
 */
#include "TraceLayer.h"

#include <cstring>

#include "Locations.h"
#include "PluginLibrary.h"
#include "SharedLibrary.h"
#include "SimulatedBench.h"
#include "VisaLibrary.h"

namespace zhost {

#if defined(_WIN32)

bool TraceAvailable() {
    return false;
}

bool StartTrace(const std::string&, VisaChoice, std::string& error) {
    error = "--trace is not available on Windows (the plug-ins bind VISA32.dll by ordinal)";
    return false;
}

#else

bool TraceAvailable() {
    return true;
}

bool StartTrace(const std::string& output, VisaChoice choice, std::string& error) {
    std::string real;
    if (choice == VisaChoice::Sim) {
        // Private: the plug-ins must find the trace layer's functions, not these.
        if (!LoadSimulatedBench(error, false)) {
            return false;
        }
        real = SimulatorPath();
    } else {
        const VisaLibrary visa = FindVisaLibrary(choice);
        // A library that is already global would be bound by the plug-ins directly, not through
        // the layer.
        if (visa.global) {
            error = "a VISA library is already loaded; the trace must start first";
            return false;
        }
        // For Auto, a missing library is not an error: the empty path reaches the layer as null.
        if (!visa.found && choice != VisaChoice::Auto) {
            error = std::string("--visa ") + VisaChoiceName(choice) + ": " + visa.reason;
            return false;
        }
        real = visa.path;
    }
    const std::string path = HelperLibraryPath("libzvds_visa_trace.so");
    void* layer = OpenLibrary(path, true);  // kept loaded for the life of the process
    if (layer == nullptr) {
        error = "cannot load the VISA trace layer " + path + ": " + LastLoadError();
        return false;
    }
    typedef int (*StartFn)(const char* library, const char* output);
    auto start = reinterpret_cast<StartFn>(FindSymbol(layer, "zvds_trace_Start"));
    if (start == nullptr) {
        error = path + " is not the VISA trace layer";
        return false;
    }
    // A nonzero return is taken as an errno value for strerror.
    if (const int failure = start(real.empty() ? nullptr : real.c_str(), output.c_str())) {
        error = "cannot write " + output + ": " + strerror(failure);
        return false;
    }
    return true;
}

#endif

}  // namespace zhost
