// zvds register / unregister: DllRegisterServer and DllUnregisterServer of
// plug-in files, as regsvr32 calls them, checked by reading the registry back.
#include <filesystem>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Context.h"
#include "Instrument.h"
#include "Registered.h"

namespace zvds_tool {

namespace {

struct RegisterOptions {
    std::vector<std::string> files;
};

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

// The family names registered for `path`.
std::vector<std::string> EntriesOf(const std::string& path, std::string& error) {
    std::vector<RegisteredPlugin> plugins;
    std::vector<std::string> families;
    if (ReadRegisteredPlugins(plugins, error)) {
        for (const RegisteredPlugin& r : plugins) {
            if (SameFile(r.path, path)) {
                families.push_back(r.family);
            }
        }
    }
    return families;
}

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
        // The export's result alone is not trusted: what counts is the entry.
        const std::vector<std::string> families = EntriesOf(plugin->Path(), error);
        const bool done = result == 0 && error.empty() && families.empty() == unregister;
        if (!done) {
            std::cerr << "zvds: " << (unregister ? "unregistering " : "registering ")
                      << plugin->Path() << " failed: ";
            if (!error.empty()) {
                std::cerr << error;
            } else {
                std::cerr << (unregister ? "its entry is still in " : "no entry for it in ")
                          << RegistryLocation();
            }
            std::cerr << " (" << (unregister ? "DllUnregisterServer" : "DllRegisterServer")
                      << " result " << result << ")\n";
            status = kInstrumentFailure;
            continue;
        }
        if (unregister) {
            std::cout << "unregistered " << plugin->Path() << "\n";
        }
        for (const std::string& family : families) {
            std::cout << "registered " << plugin->Path() << " as \"" << family << "\" in "
                      << RegistryLocation() << "\n";
        }
    }
    return status;
}

void AddOne(CLI::App& app, Context& ctx, bool unregister) {
    auto o = std::make_shared<RegisterOptions>();
    CLI::App* sub =
        unregister
            ? app.add_subcommand("unregister",
                                 "Calls DllUnregisterServer of each plug-in file, as regsvr32 /u "
                                 "does, and checks that its entry is gone.")
            : app.add_subcommand("register",
                                 "Calls DllRegisterServer of each plug-in file, as regsvr32 does, "
                                 "and reads the entry back.");
    sub->add_option("FILE", o->files, "plug-in files (or short names)")->required();
    sub->callback([&ctx, o, unregister] { ctx.exit = RunRegister(*o, unregister); });
}

}  // namespace

void AddRegisterCommands(CLI::App& app, Context& ctx) {
    AddOne(app, ctx, false);
    AddOne(app, ctx, true);
}

}  // namespace zvds_tool
