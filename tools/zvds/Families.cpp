/*
 * Maps plug-in files and short names to the declared families in zvds_families::kFamilies, and
 * builds the CaptureSource that names where a capture came from. FamilyOfPlugin compares a file's
 * stem exactly, with case, against each family's target. FamilyOfShortName compares names without
 * case. DescribeSource falls back to the stem and kUnknownFullScale when no family matches.
 */
#include "Families.h"

#include <cctype>

#include "KnownPlugins.h"

namespace zvds_tool {

namespace {

// The strings are equal only when both end together, so a prefix such as "lc93" against "lc9350"
// fails because b[i] is not yet the terminator.
bool SameWithoutCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

std::string FileName(const std::string& path) {
    // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is kept.
    return path.substr(path.find_last_of("/\\") + 1);
}

}  // namespace

const Family* FamilyOfPlugin(const std::string& path) {
    const std::string stem = PluginStem(path);
    for (const Family& f : zvds_families::kFamilies) {
        // The comparison is exact and case-sensitive: a stem "DSO_Example" does not match a target
        // "dso_example".
        if (stem == f.target) {
            return &f;
        }
    }
    return nullptr;
}

const Family* FamilyOfShortName(const std::string& name) {
    for (const Family& f : zvds_families::kFamilies) {
        if (SameWithoutCase(name, f.shortName)) {
            return &f;
        }
    }
    return nullptr;
}

std::string ShortNames() {
    std::string names;
    for (const Family& family : zvds_families::kFamilies) {
        names += (names.empty() ? "" : ", ") + std::string(family.shortName);
    }
    return names;
}

CaptureSource DescribeSource(const std::string& pluginPath, const std::string& address) {
    CaptureSource source;
    source.file = FileName(pluginPath);
    source.address = address;
    if (const Family* family = FamilyOfPlugin(pluginPath)) {
        source.plugin = family->shortName;
        source.family = family->familyName;
        source.fullScale = family->fullScale;
    } else {
        source.plugin = PluginStem(pluginPath);
    }
    return source;
}

}  // namespace zvds_tool
