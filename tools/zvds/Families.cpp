#include "Families.h"

namespace zvds_tool {

const Family* FamilyOfPlugin(const std::string& path) {
    std::string base = path.substr(path.find_last_of("/\\") + 1);
    const size_t dot = base.find('.');
    if (dot != std::string::npos) {
        base.resize(dot);
    }
    if (base.rfind("lib", 0) == 0) {
        base.erase(0, 3);
    }
    for (const Family& f : zvds_families::kFamilies) {
        if (base == f.target) {
            return &f;
        }
    }
    return nullptr;
}

}  // namespace zvds_tool
