// zvds: try, register and read the waveform-source plug-ins without the host
// application, loading them exactly as the host does.
#include <iostream>
#include <string>

#include "Commands.h"
#include "Context.h"
#include "Exit.h"
#include "ManPage.h"
#include "ZvdsVersion.h"

using namespace zvds_tool;

int main(int argc, char** argv) {
    CLI::App app{
        "Tries, registers and reads the waveform-source plug-ins as the host loads them.\n"
        "PLUGIN is a short name (see 'zvds plugins'), a registered family name or a file.\n"
        "Exit status: 0 success, 1 instrument failure, 2 usage error, 130 interrupted.",
        "zvds"};
    // "/path" is a file here, never an option, also on Windows (Wine passes
    // Unix paths; the options are spelled --name everywhere).
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "zvds " ZVDS_VERSION);
    app.require_subcommand(1);
    // The manual page is made from these definitions at build time; the
    // option is hidden from --help.
    app.add_flag_callback(
           "--man-page",
           [&app] {
               std::cout << ManPage(app, ZVDS_VERSION);
               throw CLI::Success();
           },
           "print the manual page (roff) and exit")
        ->group("");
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

    // A usage error says what was wrong and where the usage is, on standard
    // error; the whole help only when asked for.
    app.failure_message([](const CLI::App* root, const CLI::Error& e) {
        const auto parsed = root->get_subcommands();
        return "zvds: " + std::string(e.what()) + "\n" +
               SeeHelp(parsed.empty() ? "" : parsed.front()->get_name()) + "\n";
    });
    if (argc >= 2 && argv[1][0] != '-') {
        bool known = false;
        std::string commands;
        for (const CLI::App* sub : app.get_subcommands({})) {
            known = known || sub->check_name(argv[1]);
            commands += (commands.empty() ? "" : ", ") + sub->get_name();
        }
        if (!known) {
            std::cerr << "zvds: unknown command '" << argv[1] << "'; the commands are " << commands
                      << "\n"
                      << SeeHelp("") << "\n";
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
