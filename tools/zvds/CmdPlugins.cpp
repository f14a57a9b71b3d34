// zvds plugins: what is registered with the host, and whether it loads.
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Context.h"
#include "PluginLibrary.h"
#include "Registered.h"
#include "Trace.h"

namespace zvds_tool {

namespace {

struct PluginsOptions {
    bool json = false;
};

int RunPlugins(const PluginsOptions& o) {
    const std::vector<RegisteredPlugin> plugins = RegisteredPlugins();
    std::vector<bool> loads;
    for (const RegisteredPlugin& r : plugins) {
        std::string error;
        loads.push_back(zhost::PluginLibrary::Load(r.path, error) != nullptr);
    }
    if (o.json) {
        std::cout << "[";
        for (size_t i = 0; i < plugins.size(); ++i) {
            std::cout << (i ? "," : "") << "\n  {\"family\": " << JsonString(plugins[i].family)
                      << ", \"path\": " << JsonString(plugins[i].path)
                      << ", \"loads\": " << (loads[i] ? "true" : "false") << "}";
        }
        std::cout << (plugins.empty() ? "]\n" : "\n]\n");
        return kOk;
    }
    if (plugins.empty()) {
        std::cout << "no plug-ins registered\n";
    }
    for (size_t i = 0; i < plugins.size(); ++i) {
        std::cout << plugins[i].family << "\n    " << plugins[i].path << "  "
                  << (loads[i] ? "(loads)" : "(does not load)") << "\n";
    }
    return kOk;
}

}  // namespace

void AddPluginsCommand(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<PluginsOptions>();
    CLI::App* sub = app.add_subcommand(
        "plugins",
        "Lists the plug-ins registered with the host: family name, file, and whether the file "
        "loads as a plug-in.");
    sub->add_flag("--json", o->json, "one JSON array for scripts");
    sub->callback([&ctx, o] { ctx.exit = RunPlugins(*o); });
}

}  // namespace zvds_tool
