// zvds doctor: what the plug-ins will find on this machine.
#include <iostream>

#include "Commands.h"
#include "Context.h"
#include "Doctor.h"
#include "SimulatedBench.h"
#include "VisaSetup.h"

namespace zvds_tool {

void AddDoctorCommand(CLI::App& app, Context& ctx) {
    CLI::App* sub = app.add_subcommand(
        "doctor",
        "Shows which VISA library the plug-ins will bind (or the names tried), where the "
        "registry store is and whether it can be written, and whether every plug-in beside "
        "the tool and every registered one loads. Exit status 1 when no VISA library is "
        "found or a plug-in does not load.");
    AddVisaOptions(sub, ctx);
    sub->callback([&ctx] {
        std::string error;
        // The bench is loaded as the other commands load it; a vendor's or
        // pyvisa-py's library is only looked at.
        const zhost::VisaChoice choice = Choice(ctx);
        if (choice == zhost::VisaChoice::Sim && !zhost::LoadSimulatedBench(error)) {
            std::cerr << "zvds: " << error << "\n";
            ctx.exit = kInstrumentFailure;
            return;
        }
        ctx.exit = Doctor(std::cout, choice);
    });
}

}  // namespace zvds_tool
