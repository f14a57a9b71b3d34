// What every instrument command does before it loads a plug-in: choose the
// VISA library (--visa, --sim), put the VISA trace in front of it (--trace).
#pragma once

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "PluginLibrary.h"
#include "VisaLibrary.h"

namespace zvds_tool {

struct Context;

// Adds --trace FILE to `sub`.
void AddTraceOption(CLI::App* sub, Context& ctx);

// Adds --visa auto|vendor|pyvisa|sim and --sim (short for --visa sim) to `sub`.
void AddVisaOptions(CLI::App* sub, Context& ctx);

// The library the options ask for.
zhost::VisaChoice Choice(const Context& ctx);

// The trace layer, then the VISA library, as the context asks; false with
// `error` set.
bool PrepareVisa(const Context& ctx, std::string& error);

// The PLUGIN and ADDRESS arguments of the commands that open an instrument.
void AddInstrumentArguments(CLI::App* sub, std::string& plugin, std::string& address);

// The plug-in `name` (see ResolvePlugin), then PrepareVisa, then the plug-in
// itself; null after saying why on standard error, with `status` the exit
// status to give (a name that is no plug-in is a usage error).
std::unique_ptr<zhost::PluginLibrary> PreparePlugin(const Context& ctx, const std::string& name,
                                                    int& status);

}  // namespace zvds_tool
