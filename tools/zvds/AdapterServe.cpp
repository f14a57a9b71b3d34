/*
 * Loads the simulator library at run time, finds its adapter-serving entry point and hands it two
 * callbacks with a Serving context. The simulator calls Ready with where it serves, which prints
 * that to `out` and the GPIB bench rows with a sample command to `err`. It calls Stop to learn
 * whether to end, which turns the interrupt flag into a nonzero answer. CatchInterrupts runs
 * before serving starts so that Ctrl-C sets that flag rather than ending the process.
 */
#include "AdapterServe.h"

#include <cstddef>
#include <string>
#include <vector>

#include "Exit.h"
#include "Interrupt.h"
#include "PluginLibrary.h"
#include "SharedLibrary.h"
#include "SimulatedBench.h"

namespace zvds_tool {

namespace {

typedef int (*ServeFn)(const char* on, unsigned port, void (*ready)(const char*, void*),
                       int (*stop)(void*), void* context, char* error, size_t errorSize);
// Reaches Ready through the simulator's void* context; the rows are read from the library before
// serving starts.
struct Serving {
    std::ostream& out;
    std::ostream& err;
    std::vector<zhost::BenchRow> rows;
};

void Ready(const char* where, void* context) {
    Serving& s = *static_cast<Serving*>(context);
    s.out << where << std::endl;
    s.err << "zvds: a simulated Prologix-compatible GPIB adapter at " << where
          << ", with the bench's GPIB instruments:\n";
    std::string example;
    for (const zhost::BenchRow& row : s.rows) {
        // Only rows whose address begins with "DEV" are listed; all others are skipped.
        if (row.address.compare(0, 3, "DEV") != 0) {
            continue;
        }
        s.err << "  " << row.address << "  " << row.plugin << "  " << row.instrument << "\n";
        if (example.empty()) {
            // The first listed row gives the sample command: plugin, address and the first word of
            // its signals, so signals "ch1 ch2" give "ch1".
            example =
                row.plugin + " " + row.address + " " + row.signals.substr(0, row.signals.find(' '));
        }
    }
    s.err << "Read one with:\n  ZVDS_PROLOGIX=" << where << " zvds read " << example
          << " --visa prologix\nCtrl-C ends it.\n";
    // Flushed so that the hint appears before serving blocks.
    s.err.flush();
}

int Stop(void*) {
    return Interrupted() ? 1 : 0;
}

}  // namespace

int ServeAdapter(bool pty, unsigned port, std::ostream& out, std::ostream& err) {
    // Loaded at run time like every other use of the simulator; nothing of it
    // is linked into the tool.
    void* library = zhost::OpenLibrary(zhost::SimulatorPath(), false);
    if (library == nullptr) {
        err << "zvds: cannot load the simulator " << zhost::SimulatorPath() << ": "
            << zhost::LastLoadError() << "\n";
        return kInstrumentFailure;
    }
    auto serve = reinterpret_cast<ServeFn>(zhost::FindSymbol(library, "zsim_ServeAdapter"));
    if (serve == nullptr) {
        err << "zvds: the simulator " << zhost::SimulatorPath() << " has no simulated adapter\n";
        return kInstrumentFailure;
    }
    Serving serving{out, err, zhost::BenchRowsOf(library)};
    CatchInterrupts();
    char error[512] = "";
    // A nonzero return means serving failed, and `error` holds the simulator's message.
    if (serve(pty ? "pty" : "tcp", port, Ready, Stop, &serving, error, sizeof error) != 0) {
        err << "zvds: " << error << "\n";
        return kInstrumentFailure;
    }
    // A normal return after Ctrl-C maps to kInterrupted rather than kOk.
    return Interrupted() ? kInterrupted : kOk;
}

}  // namespace zvds_tool
