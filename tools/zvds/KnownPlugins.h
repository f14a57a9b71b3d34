// The plug-ins the tool knows of: the five beside it and the registered ones,
// each file once.
#pragma once

#include <string>
#include <vector>

namespace zvds_tool {

struct KnownPlugin {
    std::string name;  // the short name beside the tool, or the registered family
    std::string path;
    bool registered = false;
};

// Beside the tool first (the files that exist), then the registered ones not
// already listed.
std::vector<KnownPlugin> KnownPlugins();

// Only the plug-ins beside the tool (also those whose file is missing).
std::vector<KnownPlugin> PluginsBesideTool();

// "dso_example" for ".../libdso_example.so" or "...\dso_example.dll".
std::string PluginStem(const std::string& path);

}  // namespace zvds_tool
