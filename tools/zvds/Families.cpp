#include "Families.h"

namespace zvds_tool {

namespace {

// The four 8-bit families give code x 16 (0..4080); the RHX4402's 16-bit words
// come as they are.
const Family kFamilies[] = {
    {"lc9350", "LeCroy 9350/9354 Series", 4080},       {"rhx4402", "Morvane RHX4402A/4403A", 65535},
    {"rhx6000", "Morvane RHX6000 Series", 4080},       {"tds300", "Tektronix TDS300 Series", 4080},
    {"rvt8800", "Morvane RVT8800/8800U Series", 4080},
};

}  // namespace

const Family* FamilyOfPlugin(const std::string& path) {
    std::string base = path.substr(path.find_last_of("/\\") + 1);
    const size_t dot = base.find('.');
    if (dot != std::string::npos) {
        base.resize(dot);
    }
    if (base.rfind("lib", 0) == 0) {
        base.erase(0, 3);
    }
    for (const Family& f : kFamilies) {
        if (base == std::string("dso_") + f.shortName) {
            return &f;
        }
    }
    return nullptr;
}

}  // namespace zvds_tool
