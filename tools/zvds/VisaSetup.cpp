/*
 * Adds the options every instrument command shares, turns them into a VISA library choice, makes
 * that library ready and then loads the plug-in. Choice reads the parsed context; PrepareVisa acts
 * on the choice: the trace layer, the simulated bench, or the chosen library, with a check that a
 * Prologix adapter answers; PreparePlugin resolves the name, calls PrepareVisa, then loads the
 * plug-in file. The options must have been parsed into the context before PrepareVisa or
 * PreparePlugin runs.
 */
#include "VisaSetup.h"

#include <iostream>

#include "AdapterReport.h"
#include "Context.h"
#include "Families.h"
#include "PluginChoice.h"
#include "SimulatedBench.h"
#include "TraceLayer.h"

namespace zvds_tool {

void AddTraceOption(CLI::App* sub, Context& ctx) {
    sub->add_option("--trace", ctx.trace,
                    zhost::TraceAvailable()
                        ? "write every VISA call of the plug-ins to FILE ('-': standard error)"
                        : "VISA call trace (Linux only: the plug-ins bind VISA32.dll by ordinal)")
        ->type_name("FILE");
}

void AddVisaOptions(CLI::App* sub, Context& ctx) {
    CLI::Option* visa =
        sub->add_option("--visa", ctx.visa,
                        "the VISA library the plug-ins bind: auto (a vendor's, else pyvisa-py), "
                        "vendor, pyvisa (Linux), sim, or prologix (ours for a "
                        "Prologix-compatible GPIB adapter named by ZVDS_PROLOGIX)")
            ->capture_default_str()
            ->check(CLI::IsMember({"auto", "vendor", "pyvisa", "sim", "prologix"}));
    // Giving --sim together with --visa is a parse error, so ctx.visa keeps its default whenever
    // ctx.sim is set.
    sub->add_flag("--sim", ctx.sim, "the simulated bench (--visa sim)")->excludes(visa);
}

zhost::VisaChoice Choice(const Context& ctx) {
    zhost::VisaChoice choice = zhost::VisaChoice::Auto;
    if (ctx.sim || !zhost::ParseVisaChoice(ctx.visa, choice)) {
        return zhost::VisaChoice::Sim;  // only --sim gets here: the option is checked
    }
    return choice;
}

bool PrepareVisa(const Context& ctx, std::string& error) {
    const zhost::VisaChoice choice = Choice(ctx);
    // With a trace, the simulated-bench and Prologix branches below are not reached; StartTrace is
    // handed the choice instead.
    if (!ctx.trace.empty()) {
        // The trace layer loads its library itself, behind the layer.
        return zhost::StartTrace(ctx.trace, choice, error);
    }
    if (choice == zhost::VisaChoice::Sim) {
        return zhost::LoadSimulatedBench(error);
    }
    if (!zhost::UseVisaLibrary(choice, error)) {
        return false;
    }
    // Without its adapter every open would fail with the plug-in's 1220 alone.
    std::string why;
    // Runs only after UseVisaLibrary succeeded, and asks the adapter through the library path
    // found for this choice.
    if (choice == zhost::VisaChoice::Prologix &&
        !AdapterReached(zhost::FindVisaLibrary(choice), why)) {
        error = "--visa prologix: no adapter reached: " + why;
        return false;
    }
    return true;
}

void AddInstrumentArguments(CLI::App* sub, std::string& plugin, std::string& address) {
    sub->add_option("PLUGIN", plugin,
                    "a short name (" + ShortNames() +
                        ", any case), a registered family name or a plug-in file")
        ->required();
    sub->add_option("ADDRESS", address, "the instrument's address")->required();
}

std::unique_ptr<zhost::PluginLibrary> PreparePlugin(const Context& ctx, const std::string& name,
                                                    int& status) {
    const PluginChoice choice = ResolvePlugin(name);
    // An empty path means the name resolved to no plug-in: a usage error, reported before any VISA
    // library is loaded.
    if (choice.path.empty()) {
        std::cerr << "zvds: " << choice.error << "\n";
        status = kUsage;
        return nullptr;
    }
    std::string error;
    std::unique_ptr<zhost::PluginLibrary> plugin;
    if (PrepareVisa(ctx, error)) {
        plugin = LoadPlugin(choice.path, error);
        // The doctor hint is added only when the plug-in itself failed to load, not when
        // PrepareVisa failed.
        if (!plugin) {
            error += "\n  (zvds doctor shows where plug-ins are looked for and which load)";
        }
    }
    if (!plugin) {
        std::cerr << "zvds: " << error << "\n";
        status = kInstrumentFailure;
    }
    return plugin;
}

}  // namespace zvds_tool
