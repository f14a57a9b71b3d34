// zvds: try, register and read the waveform-source plug-ins without the host
// application, loading them exactly as the host does.
#include <iostream>
#include <string>

#include "Commands.h"
#include "Context.h"
#include "ZvdsVersion.h"

using namespace zvds_tool;

int main(int argc, char** argv) {
    CLI::App app{
        "Tries, registers and reads the waveform-source plug-ins as the host loads them.\n"
        "PLUGIN is a file, a short name (see 'zvds plugins') or a registered family name.\n"
        "Exit status: 0 success, 1 instrument failure, 2 usage error, 130 interrupted.",
        "zvds"};
    // "/path" is a file here, never an option, also on Windows (Wine passes
    // Unix paths; the options are spelled --name everywhere).
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "zvds " ZVDS_VERSION);
    app.require_subcommand(1);
    Context ctx;
    AddPluginsCommand(app, ctx);
    AddRegisterCommands(app, ctx);
    AddProbeCommand(app, ctx);
    AddReadCommand(app, ctx);
    AddDemoCommand(app, ctx);
    AddScanCommand(app, ctx);
    AddDoctorCommand(app, ctx);
    AddServeCommand(app, ctx);
#if defined(ZVDS_WITH_VIEW)
    AddViewCommand(app, ctx);
#endif

    // Errors name the command and show its usage, on standard error.
    app.failure_message([](const CLI::App* root, const CLI::Error& e) {
        // help() shows the subcommand being parsed, if any.
        return "zvds: " + std::string(e.what()) + "\n\n" + root->help();
    });
    if (argc >= 2 && argv[1][0] != '-') {
        bool known = false;
        for (const CLI::App* sub : app.get_subcommands({})) {
            known = known || sub->check_name(argv[1]);
        }
        if (!known) {
            std::cerr << "zvds: unknown command '" << argv[1] << "'\n\n" << app.help();
            return kUsage;
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? kOk : kUsage;
    }
    return ctx.exit;
}
