// The plug-ins registered with the host, read back from the registry.
#pragma once

#include <string>
#include <vector>

namespace zvds_tool {

struct RegisteredPlugin {
    std::string family;  // the key name under ...\Vesk\Scopes
    std::string path;    // its "DllPath"
};

// The registered plug-ins; none when the store cannot be read.
std::vector<RegisteredPlugin> RegisteredPlugins();

// The same, false with `error` when the store exists but cannot be read (an
// absent store or key is an empty list).
bool ReadRegisteredPlugins(std::vector<RegisteredPlugin>& plugins, std::string& error);

// Where the entries are kept, for messages: the store file and key (Linux)
// or the registry key (Windows).
std::string RegistryLocation();

}  // namespace zvds_tool
