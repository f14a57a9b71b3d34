/*
 * Builds ordered, duplicate-free folder lists for plug-ins and helper libraries, each starting at
 * the program's own folder. A file is looked up by taking the first folder in which it can be
 * opened for reading.
 */
#include "Locations.h"

#include <filesystem>
#include <fstream>

#include "PluginLibrary.h"

namespace zhost {

namespace {

// `relative` (set by the build from the install layout) below the program's
// folder; the program's folder itself for "".
std::string BelowProgram(const char* relative) {
    const std::string program = ProgramDirectory();
    if (relative[0] == '\0') {
        return program;
    }
    return (std::filesystem::path(program) / relative).lexically_normal().string();
}

// Drops repeats but keeps first-seen order, so an installed folder that resolves to the program's
// folder is searched once.
std::vector<std::string> Unique(std::vector<std::string> folders) {
    std::vector<std::string> unique;
    for (const std::string& f : folders) {
        bool seen = false;
        for (const std::string& u : unique) {
            seen = seen || u == f;
        }
        if (!seen) {
            unique.push_back(f);
        }
    }
    return unique;
}

// A file counts as present when it opens for reading. With none, the first folder is used; every
// list here starts with the program's folder, so front() has an element.
std::string FirstHolding(const std::vector<std::string>& folders, const std::string& fileName) {
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + fileName;
        if (std::ifstream(path, std::ios::binary).is_open()) {
            return path;
        }
    }
    return folders.front() + "/" + fileName;
}

}  // namespace

std::vector<std::string> PluginDirectories() {
    return Unique({ProgramDirectory(), BelowProgram(ZVDS_PLUGINDIR_FROM_BINDIR)});
}

std::string PluginPath(const std::string& fileName) {
    return FirstHolding(PluginDirectories(), fileName);
}

std::string HelperLibraryPath(const std::string& fileName) {
    return FirstHolding(Unique({ProgramDirectory(), BelowProgram(ZVDS_HELPERDIR_FROM_BINDIR)}),
                        fileName);
}

}  // namespace zhost
