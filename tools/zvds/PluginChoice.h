// Which plug-in a command's PLUGIN argument names, and loading it.
#pragma once

#include <memory>
#include <string>

#include "PluginLibrary.h"

namespace zvds_tool {

// What a PLUGIN argument names: a short name (any case), a registered family
// name, or a plug-in file. `path` is empty when it is none of them, and
// `error` then says so with the valid short names (a usage error).
struct PluginChoice {
    std::string path;
    std::string error;
};
PluginChoice ResolvePlugin(const std::string& name);

// Null with `error` set when the plug-in file does not load.
std::unique_ptr<zhost::PluginLibrary> LoadPlugin(const std::string& path, std::string& error);

}  // namespace zvds_tool
