// zvds doctor: what the plug-ins will find on this machine.
#include <iostream>

#include "Commands.h"
#include "Context.h"
#include "Doctor.h"
#include "Instrument.h"

namespace zvds_tool {

void AddDoctorCommand(CLI::App& app, Context& ctx) {
    CLI::App* sub = app.add_subcommand(
        "doctor",
        "Shows which VISA library the plug-ins will bind (or the names tried), where the "
        "registry store is and whether it can be written, and whether every plug-in beside "
        "the tool and every registered one loads. Exit status 1 when no VISA library is "
        "found or a plug-in does not load.");
    sub->add_flag("--sim", ctx.sim, "load the simulated bench first, as the other commands do");
    sub->callback([&ctx] {
        std::string error;
        if (ctx.sim && !StartBench(error)) {
            std::cerr << "zvds: " << error << "\n";
            ctx.exit = kInstrumentFailure;
            return;
        }
        ctx.exit = Doctor(std::cout);
    });
}

}  // namespace zvds_tool
