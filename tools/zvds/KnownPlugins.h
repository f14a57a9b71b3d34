// The plug-ins the tool knows of, found one way for every subcommand: the
// declared families' plug-ins by short name (beside the tool, then in the
// installed plug-in folder: zhost::PluginDirectories) and the registered ones.
#pragma once

#include <string>
#include <vector>

namespace zvds_tool {

struct KnownPlugin {
    std::string name;    // the short name, or the registered family
    std::string family;  // the family name it registers under ("" when unknown)
    std::string path;
    bool registered = false;
    bool found = true;  // the file exists
};

// Every declared family's plug-in where the tool looks for it by short name,
// found or not (`found` says which).
std::vector<KnownPlugin> ShortNamedPlugins();

// The short-named plug-ins that exist, then the registered ones not already
// listed.
std::vector<KnownPlugin> KnownPlugins();

// "DIR, then DIR2": the folders where short names are looked for, the
// tool's own first.
std::string ShortNameFolders();

// "dso_example" for ".../libdso_example.so" or "...\dso_example.dll".
std::string PluginStem(const std::string& path);

}  // namespace zvds_tool
