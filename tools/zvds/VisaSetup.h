// What every instrument command does before it loads a plug-in: put the VISA
// trace in front of the VISA library (--trace), load the simulated bench (--sim).
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace zvds_tool {

struct Context;

// Adds --trace FILE to `sub`.
void AddTraceOption(CLI::App* sub, Context& ctx);

// The trace layer, then the simulated bench, as the context asks; false with
// `error` set.
bool PrepareVisa(const Context& ctx, std::string& error);

}  // namespace zvds_tool
