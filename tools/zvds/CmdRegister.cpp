// zvds register / unregister: DllRegisterServer and DllUnregisterServer of
// plug-in files, as regsvr32 calls them.
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Context.h"
#include "Instrument.h"

namespace zvds_tool {

namespace {

struct RegisterOptions {
    std::vector<std::string> files;
};

int RunRegister(const RegisterOptions& o, bool unregister) {
    int status = kOk;
    for (const std::string& file : o.files) {
        std::string error;
        auto plugin = LoadPlugin(file, error);
        if (!plugin) {
            std::cerr << "zvds: " << error << "\n";
            status = kInstrumentFailure;
            continue;
        }
        const int32_t result = unregister ? plugin->UnregisterServer() : plugin->RegisterServer();
        std::cout << (unregister ? "unregistered " : "registered ") << plugin->Path() << " (result "
                  << result << ")\n";
    }
    return status;
}

void AddOne(CLI::App& app, Context& ctx, bool unregister) {
    auto o = std::make_shared<RegisterOptions>();
    CLI::App* sub =
        unregister
            ? app.add_subcommand("unregister",
                                 "Calls DllUnregisterServer of each plug-in file, as regsvr32 /u "
                                 "does.")
            : app.add_subcommand("register",
                                 "Calls DllRegisterServer of each plug-in file, as regsvr32 does.");
    sub->add_option("FILE", o->files, "plug-in files")->required();
    sub->callback([&ctx, o, unregister] { ctx.exit = RunRegister(*o, unregister); });
}

}  // namespace

void AddRegisterCommands(CLI::App& app, Context& ctx) {
    AddOne(app, ctx, false);
    AddOne(app, ctx, true);
}

}  // namespace zvds_tool
