// zvds register / unregister: DllRegisterServer and DllUnregisterServer of
// plug-in files, as regsvr32 calls them, checked by reading the registry back.
#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Context.h"
#include "PluginChoice.h"
#include "Registered.h"

namespace zvds_tool {

namespace {

// Held through a shared_ptr that the subcommand's callback captures, so the parsed file list lives
// as long as the callback does.
struct RegisterOptions {
    std::vector<std::string> files;
};

// A path as text to compare: absolute, forward slashes; on Windows also
// lower case and without a drive letter (Wine's Z: is the Unix root).
std::string Comparable(const std::string& path) {
    // With an error_code, a path that cannot be made absolute gives an empty text instead of an
    // exception, so such a path only matches another that also fails.
    std::error_code error;
    std::string text = std::filesystem::absolute(path, error).lexically_normal().string();
#if defined(_WIN32)
    for (char& c : text) {
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Drops the drive so "C:/plugins/x.dll" becomes "/plugins/x.dll", the same text a Unix-side
    // path to that file gives.
    if (text.size() >= 2 && text[1] == ':') {
        text.erase(0, 2);
    }
#endif
    return text;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Tried from cheapest to broadest: equal text, then the same file on disk (an error such as a
    // missing file counts as false), then equal normalized text, which still matches when one side
    // cannot be looked up.
    return a == b || std::filesystem::equivalent(a, b, error) || Comparable(a) == Comparable(b);
}

// The family names registered for `path`.
std::vector<std::string> EntriesOf(const std::string& path, std::string& error) {
    std::vector<RegisteredPlugin> plugins;
    std::vector<std::string> families;
    // When the registry cannot be read, `error` is set and the list stays empty; callers must
    // check `error` before reading the empty list as "not registered".
    if (ReadRegisteredPlugins(plugins, error)) {
        for (const RegisteredPlugin& r : plugins) {
            if (SameFile(r.path, path)) {
                families.push_back(r.family);
            }
        }
    }
    return families;
}

// Each file is handled on its own; a failure prints, sets kInstrumentFailure and moves on, and
// status never returns to kOk once set.
int RunRegister(const RegisterOptions& o, bool unregister) {
    int status = kOk;
    for (const std::string& file : o.files) {
        std::string error;
        const PluginChoice choice = ResolvePlugin(file);
        // An empty resolved path means the argument is not a known short name, so it is loaded as
        // the path given.
        auto plugin = LoadPlugin(choice.path.empty() ? file : choice.path, error);
        if (!plugin) {
            std::cerr << "zvds: " << error << "\n";
            status = kInstrumentFailure;
            continue;
        }
        const int32_t result = unregister ? plugin->UnregisterServer() : plugin->RegisterServer();
        // The export's result alone is not trusted: what counts is the entry.
        const std::vector<std::string> families = EntriesOf(plugin->Path(), error);
        // Registering succeeds only with result 0, no read error and at least one entry;
        // unregistering needs no entry left. For example, DllRegisterServer returning 0 with no
        // entry gives families.empty() true, which differs from unregister false, so it fails.
        const bool done = result == 0 && error.empty() && families.empty() == unregister;
        if (!done) {
            std::cerr << "zvds: " << (unregister ? "unregistering " : "registering ")
                      << plugin->Path() << " failed: ";
            // A registry read error explains an empty list better than "no entry", so it is shown
            // instead.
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
        // After unregistering the list is empty, so this prints only for register, one line per
        // family the file registered.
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
    // Runs after parsing; the exit status goes into ctx, which is captured by reference and must
    // outlive the app.
    sub->callback([&ctx, o, unregister] { ctx.exit = RunRegister(*o, unregister); });
}

}  // namespace

void AddRegisterCommands(CLI::App& app, Context& ctx) {
    AddOne(app, ctx, false);
    AddOne(app, ctx, true);
}

}  // namespace zvds_tool
