#include "VisaSetup.h"

#include "Context.h"
#include "Instrument.h"
#include "TraceLayer.h"

namespace zvds_tool {

void AddTraceOption(CLI::App* sub, Context& ctx) {
    sub->add_option("--trace", ctx.trace,
                    zhost::TraceAvailable()
                        ? "write every VISA call of the plug-ins to FILE ('-': standard error)"
                        : "VISA call trace (Linux only: the plug-ins bind VISA32.dll by ordinal)")
        ->type_name("FILE");
}

bool PrepareVisa(const Context& ctx, std::string& error) {
    if (!ctx.trace.empty()) {
        // The trace layer loads the bench itself, behind the layer.
        return zhost::StartTrace(ctx.trace, ctx.sim, error);
    }
    return !ctx.sim || StartBench(error);
}

}  // namespace zvds_tool
