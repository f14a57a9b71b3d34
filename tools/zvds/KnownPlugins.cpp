/*
 * Lists the plug-ins the tool knows: one per declared family at the path its short name resolves
 * to, plus the registry's entries. KnownPlugins keeps only the short-named files that exist. It
 * then adds each registered path not already listed, comparing paths as SameFile does. PluginStem
 * gives the bare name that FamilyOfPlugin matches against the family targets.
 */
#include "KnownPlugins.h"

#include <cctype>
#include <fstream>

#include "Families.h"
#include "Locations.h"
#include "PluginLibrary.h"
#include "Registered.h"

namespace zvds_tool {

namespace {

bool Exists(const std::string& path) {
    // A file that exists but cannot be opened for reading counts as missing.
    return std::ifstream(path).good();
}

// Windows paths name one file whatever their case and slashes.
bool SameFile(std::string a, std::string b) {
#if defined(_WIN32)
    for (std::string* text : {&a, &b}) {
        for (char& c : *text) {
            // This happens only on Windows: backslashes become slashes and letters become lower
            // case. Elsewhere, paths compare byte for byte.
            c = (c == '\\') ? '/' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
        }
    }
#endif
    return a == b;
}

}  // namespace

std::vector<KnownPlugin> ShortNamedPlugins() {
    std::vector<KnownPlugin> plugins;
    for (const Family& family : zvds_families::kFamilies) {
        const std::string path = zhost::PluginPath(family.fileName);
        plugins.push_back(
            KnownPlugin{family.shortName, family.familyName, path, false, Exists(path)});
    }
    return plugins;
}

std::vector<KnownPlugin> KnownPlugins() {
    std::vector<KnownPlugin> plugins;
    for (const KnownPlugin& p : ShortNamedPlugins()) {
        if (p.found) {
            plugins.push_back(p);
        }
    }
    for (const RegisteredPlugin& r : RegisteredPlugins()) {
        bool listed = false;
        for (const KnownPlugin& p : plugins) {
            // The check covers the short-named entries and the registrations already added, so two
            // registrations of one file are listed once.
            listed = listed || SameFile(p.path, r.path);
        }
        if (!listed) {
            // A registered plug-in has no short name, so its family name stands in as both name
            // and family.
            plugins.push_back(KnownPlugin{r.family, r.family, r.path, true, Exists(r.path)});
        }
    }
    return plugins;
}

std::string ShortNameFolders() {
    std::string text;
    for (const std::string& folder : zhost::PluginDirectories()) {
        text += (text.empty() ? "" : ", then ") + folder;
    }
    return text;
}

std::string PluginStem(const std::string& path) {
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    const size_t dot = name.rfind('.');
    // dot > 0 keeps a name that starts with a dot, such as ".hidden", whole. Only the last
    // extension goes: "a.b.so" gives "a.b".
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    // "lib" is stripped after the extension, so "libdso_example.so" gives "dso_example"; a file
    // "lib.so" gives "".
    if (name.compare(0, 3, "lib") == 0) {
        name.erase(0, 3);
    }
    return name;
}

}  // namespace zvds_tool
