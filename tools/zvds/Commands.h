// Every subcommand adds itself, with its options and its callback, to the app.
#pragma once

#include <CLI/CLI.hpp>

namespace zvds_tool {

struct Context;

void AddPluginsCommand(CLI::App& app, Context& ctx);
void AddRegisterCommands(CLI::App& app, Context& ctx);  // register and unregister
void AddProbeCommand(CLI::App& app, Context& ctx);
void AddReadCommand(CLI::App& app, Context& ctx);
void AddDemoCommand(CLI::App& app, Context& ctx);
void AddScanCommand(CLI::App& app, Context& ctx);
void AddDoctorCommand(CLI::App& app, Context& ctx);
void AddViewCommand(CLI::App& app, Context& ctx);
void AddServeCommand(CLI::App& app, Context& ctx);

}  // namespace zvds_tool
