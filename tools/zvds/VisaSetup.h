// What every instrument command does before it loads a plug-in: choose the
// VISA library (--visa, --sim), put the VISA trace in front of it (--trace).
#pragma once

#include <string>

#include <CLI/CLI.hpp>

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

}  // namespace zvds_tool
