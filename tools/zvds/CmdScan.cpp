// zvds scan: the instruments the VISA library finds, and the plug-in that
// identifies each.
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Context.h"
#include "Progress.h"
#include "Scan.h"
#include "VisaSetup.h"

namespace zvds_tool {

// The request is shared with the callback, so CLI11 fills its addresses and --json flag before the
// scan reads them.
void AddScanCommand(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<ScanRequest>();
    CLI::App* sub = app.add_subcommand(
        "scan",
        "Lists the instrument resources the VISA library finds (viFindRsrc \"?*::INSTR\"), "
        "tries every plug-in found by short name and every registered one on each, and prints "
        "the address, the resource, the plug-in that identifies it, the model and its "
        "channels (a line per address as it goes, on a terminal). "
        "Addresses given are tried as they are, without a search.");
    sub->add_option("ADDRESS", o->addresses, "addresses to try instead of searching");
    AddVisaOptions(sub, ctx);
    sub->add_flag("--json", o->json, "one JSON array for scripts");
    AddTraceOption(sub, ctx);
    sub->callback([&ctx, o] {
        std::string error;
        // VISA is prepared only when scan actually runs; if that fails, nothing is searched and
        // the exit is kInstrumentFailure.
        if (!PrepareVisa(ctx, error)) {
            std::cerr << "zvds: " << error << "\n";
            ctx.exit = kInstrumentFailure;
            return;
        }
        // Set here rather than by an option: lines are printed per address as they come only when
        // stdout is a terminal.
        o->live = IsTerminal(stdout);
        ctx.exit = Scan(*o, std::cout, std::cerr);
    });
}

}  // namespace zvds_tool
