#include "BenchFamily.h"

#include <cstring>
#include <vector>

namespace zbench {

namespace {

// Filled before main() by the families' static registrations; a function's
// static, so that it exists whichever registration runs first.
std::vector<BenchFamily>& Entries() {
    static std::vector<BenchFamily> entries;
    return entries;
}

}  // namespace

const BenchFamily* FindBenchFamily(const char* shortName) {
    for (const BenchFamily& family : Entries()) {
        if (std::strcmp(family.shortName, shortName) == 0) {
            return &family;
        }
    }
    return nullptr;
}

RegisterBenchFamily::RegisterBenchFamily(const BenchFamily& family) {
    Entries().push_back(family);
}

}  // namespace zbench
