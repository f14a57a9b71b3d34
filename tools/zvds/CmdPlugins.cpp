// zvds plugins: the plug-ins the tool uses by short name and where it finds
// them, and apart, what is registered with the host; whether each loads.
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Context.h"
#include "JsonText.h"
#include "KnownPlugins.h"
#include "PluginLibrary.h"
#include "Registered.h"

namespace zvds_tool {

namespace {

struct PluginsOptions {
    bool json = false;
};

// why stays empty when the plug-in loads.
struct Row {
    KnownPlugin plugin;
    bool loads = false;
    std::string why;  // why not
};

// A row starts as "not found". Only a found plug-in is loaded, and a failed load replaces the
// reason with the loader's text. The load is only a test: its result is not kept.
Row Check(const KnownPlugin& plugin) {
    Row row{plugin, false, "not found"};
    if (plugin.found) {
        row.loads = zhost::PluginLibrary::Load(plugin.path, row.why) != nullptr;
    }
    if (row.loads) {
        row.why.clear();
    }
    return row;
}

// "name" appears only when withName is set, and "error" only when the plug-in does not load.
std::string JsonRow(const Row& r, bool withName) {
    std::string text = "{";
    if (withName) {
        text += "\"name\": " + JsonString(r.plugin.name) + ", ";
    }
    text += "\"family\": " + JsonString(r.plugin.family) +
            ", \"path\": " + JsonString(r.plugin.path) +
            ", \"loads\": " + (r.loads ? "true" : "false");
    if (!r.loads) {
        text += ", \"error\": " + JsonString(r.why);
    }
    return text + "}";
}

// Two rows print as "plugins": [ with each object on its own indented line, then ] on a line of
// its own. An empty list stays "plugins": [] on one line.
void WriteJsonList(const char* key, const std::vector<Row>& rows, bool withName,
                   std::ostream& out) {
    out << "  \"" << key << "\": [";
    for (size_t i = 0; i < rows.size(); ++i) {
        out << (i ? "," : "") << "\n    " << JsonRow(rows[i], withName);
    }
    out << (rows.empty() ? "]" : "\n  ]");
}

int RunPlugins(const PluginsOptions& o) {
    std::vector<Row> named;
    for (const KnownPlugin& p : ShortNamedPlugins()) {
        named.push_back(Check(p));
    }
    std::vector<RegisteredPlugin> entries;
    std::string error;
    const bool readable = ReadRegisteredPlugins(entries, error);
    std::vector<Row> registered;
    for (const RegisteredPlugin& r : entries) {
        // A registered entry uses its family as its name and is marked found, so Check always
        // tries its path.
        registered.push_back(Check(KnownPlugin{r.family, r.family, r.path, true, true}));
    }
    // Both lists are printed even when the registry could not be read; the error follows
    // afterwards.
    if (o.json) {
        std::cout << "{\n";
        WriteJsonList("plugins", named, true, std::cout);
        std::cout << ",\n";
        WriteJsonList("registered", registered, false, std::cout);
        std::cout << "\n}\n";
    } else {
        std::cout << "by short name, looked for in " << ShortNameFolders() << ":\n";
        for (const Row& r : named) {
            // Short names are padded to nine columns, with one space after longer names.
            std::cout << "  " << r.plugin.name
                      << std::string(r.plugin.name.size() < 9 ? 9 - r.plugin.name.size() : 1, ' ')
                      << r.plugin.family << "\n    " << r.plugin.path << "  "
                      << (r.loads ? "(loads)" : "(" + r.why + ")") << "\n";
        }
        std::cout << "\n"
                  << (registered.empty() ? "none registered in " : "registered in ")
                  << RegistryLocation() << (registered.empty() ? "\n" : ":\n");
        for (const Row& r : registered) {
            std::cout << "  " << r.plugin.family << "\n    " << r.plugin.path << "  "
                      << (r.loads ? "(loads)" : "(does not load: " + r.why + ")") << "\n";
        }
    }
    // An unreadable registry still lets the short-named list be shown, but the command then fails.
    if (!readable) {
        std::cerr << "zvds: " << error << "\n";
        return kInstrumentFailure;
    }
    return kOk;
}

}  // namespace

void AddPluginsCommand(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<PluginsOptions>();
    CLI::App* sub = app.add_subcommand(
        "plugins",
        "Lists the plug-ins the tool uses by short name (short name, family, file, and whether it "
        "loads or why not) and, apart, those registered with the host.");
    sub->add_flag("--json", o->json, "one JSON object for scripts");
    sub->callback([&ctx, o] { ctx.exit = RunPlugins(*o); });
}

}  // namespace zvds_tool
