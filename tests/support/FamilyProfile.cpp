/*
 * Keeps the family profiles that ZTEST_FAMILY_PROFILE registers during static initialisation, and
 * hands them out in the order of the generated family list. Registration aborts the program for a
 * short name the list lacks, so Family() finds the entry of any registered profile. Profiles()
 * builds its ordered vector on its first call, so every registration must come before that call.
 * FamilyPlugin loads a family's plug-in once and keeps it for the whole process.
 */
#include "FamilyProfile.h"

#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>

namespace ztest {

namespace {

// Filled while the program starts, before main.
std::list<FamilyProfile>& Registered() {
    // A function-local static is built on first use, so registrations from other files' static
    // initialisers never find it unconstructed. A list keeps the addresses of its elements as
    // profiles are added, and the pointers from FindProfile rely on that.
    static std::list<FamilyProfile> registered;
    return registered;
}

}  // namespace

ProfileRegistration::ProfileRegistration(const FamilyProfile& profile) {
    if (zvds_families::FindFamily(profile.shortName) == nullptr) {
        fprintf(stderr, "a profile for \"%s\", which the family list does not have\n",
                profile.shortName);
        abort();
    }
    Registered().push_back(profile);
}

const TextRule* FamilyProfile::RuleFor(const std::string& command) const {
    for (const TextRule& rule : textRules) {
        if (rule.command == command) {
            return &rule;
        }
    }
    return nullptr;
}

const zvds_families::Family& FamilyProfile::Family() const {
    return *zvds_families::FindFamily(shortName);
}

const char* FamilyProfile::Path() const {
    return FamilyPluginPath(shortName);
}

zhost::PluginLibrary& FamilyPlugin(const FamilyProfile& profile) {
    // Keyed by short name. The entry is null until the first call loads the library, and every
    // later call returns that same object.
    static std::map<std::string, std::unique_ptr<zhost::PluginLibrary>> loaded;
    std::unique_ptr<zhost::PluginLibrary>& plugin = loaded[profile.shortName];
    if (!plugin) {
        plugin.reset(new zhost::PluginLibrary(profile.Path()));
    }
    return *plugin;
}

const FamilyProfile* FindProfile(const std::string& shortName) {
    for (const FamilyProfile& profile : Registered()) {
        if (shortName == profile.shortName) {
            return &profile;
        }
    }
    return nullptr;
}

const std::vector<const FamilyProfile*>& Profiles() {
    // Computed only once, so a profile registered after the first call is never included. Families
    // that have no registered profile are skipped.
    static const std::vector<const FamilyProfile*> profiles = [] {
        std::vector<const FamilyProfile*> inOrder;
        for (const zvds_families::Family& family : zvds_families::kFamilies) {
            if (const FamilyProfile* profile = FindProfile(family.shortName)) {
                inOrder.push_back(profile);
            }
        }
        return inOrder;
    }();
    return profiles;
}

std::vector<const FamilyProfile*> ScaledProfiles() {
    std::vector<const FamilyProfile*> scaled;
    for (const FamilyProfile* profile : Profiles()) {
        if (profile->scaledRead != nullptr) {
            scaled.push_back(profile);
        }
    }
    return scaled;
}

}  // namespace ztest
