#include "PluginChoice.h"

#include <fstream>

#include "Families.h"
#include "Locations.h"
#include "Registered.h"

namespace zvds_tool {

PluginChoice ResolvePlugin(const std::string& name) {
    if (const Family* family = FamilyOfShortName(name)) {
        return PluginChoice{zhost::PluginPath(family->fileName), ""};
    }
    // Family names may contain a slash ("Acme X100/X200 Series"): look them up
    // before taking the name for a path.
    for (const RegisteredPlugin& r : RegisteredPlugins()) {
        if (r.family == name) {
            return PluginChoice{r.path, ""};
        }
    }
    // A file: named with a folder or an extension, or there.
    if (name.find_first_of("/\\.") != std::string::npos || std::ifstream(name).good()) {
        return PluginChoice{name, ""};
    }
    return PluginChoice{"", "unknown plug-in '" + name + "': give a short name (" + ShortNames() +
                                "), a registered family name (zvds plugins) or a plug-in file"};
}

std::unique_ptr<zhost::PluginLibrary> LoadPlugin(const std::string& path, std::string& error) {
    return zhost::PluginLibrary::Load(path, error);
}

}  // namespace zvds_tool
