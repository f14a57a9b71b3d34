// The plug-ins the registration tests load: the test plug-in and every one of
// the family list, each with the family key it registers under.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ZvdsFamilies.h"

namespace ztest {

struct PluginCase {
    std::string target;
    std::string path;    // where the build put it
    std::string family;  // its key under the host's Scopes key
};

inline void PrintTo(const PluginCase& c, std::ostream* out) {
    *out << c.target;
}

// The test plug-in first; the others lie beside it (ZVDS_PLUGIN_DIR).
inline std::vector<PluginCase> PluginCases() {
    std::vector<PluginCase> cases = {{"dso_test", DSO_TEST_PATH, "ZVDS Test Plug-in"}};
    for (const zvds_families::Family& f : zvds_families::kFamilies) {
        cases.push_back({f.target, std::string(ZVDS_PLUGIN_DIR "/") + f.fileName, f.familyName});
    }
    return cases;
}

}  // namespace ztest
