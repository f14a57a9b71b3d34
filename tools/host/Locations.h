// Where the tool finds its plug-ins by short name and its helper libraries
// (the simulated VISA library): beside the program, as in the build tree, then
// where an installed tree keeps them (lib/zvds/plugins/ and lib/zvds/ beside
// bin/ on Linux; the simulator's own folder in the Windows zip).
#pragma once

#include <string>
#include <vector>

namespace zhost {

// The folders searched for a plug-in by short name, in order.
std::vector<std::string> PluginDirectories();

// The first of PluginDirectories() that holds `fileName`, joined with it; the
// path beside the program when none does (so that a load error names it).
std::string PluginPath(const std::string& fileName);

// The same for a helper library: beside the program, then the installed
// helper folder.
std::string HelperLibraryPath(const std::string& fileName);

}  // namespace zhost
