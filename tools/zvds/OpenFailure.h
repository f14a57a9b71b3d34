// What the tool adds when a plug-in cannot open an instrument, below the
// plug-in's own text: why (the VISA library's status for the resource, or
// what the instrument says it is and which plug-in identifies it) and what to
// try next.
#pragma once

#include <cstdint>
#include <string>

#include "PluginLibrary.h"

namespace zvds_tool {

struct Context;

// Lines, each indented and ending in a line feed, for ZVDS_Open's `result`
// on `address`.
std::string ExplainOpenFailure(const zhost::PluginLibrary& plugin, const std::string& address,
                               int32_t result, const Context& ctx);

// Writes "zvds: " and the plug-in's text for `result`, then the explanation,
// to standard error.
void ReportOpenFailure(const zhost::PluginLibrary& plugin, const std::string& address,
                       int32_t result, const Context& ctx);

// The model an identification reply names: the second field of an IEEE 488.2
// "*IDN?" reply, else the whole reply, without a response header echoing
// `query` ("*IDN LECROY,9354AM,..." -> "9354AM").
std::string ModelOf(const std::string& reply, const std::string& query);

// The --sim or --visa option a command was given, to repeat in a hint
// (" --sim", " --visa pyvisa", or "" for the default).
std::string VisaOptionText(const Context& ctx);

}  // namespace zvds_tool
