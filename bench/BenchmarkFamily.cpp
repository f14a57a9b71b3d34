#include "BenchmarkFamily.h"

#include <cstring>
#include <vector>

namespace zbench {

namespace {

// Filled before main() by the families' static registrations; a function's
// static, so that it exists whichever registration runs first.
std::vector<BenchmarkFamily>& Entries() {
    static std::vector<BenchmarkFamily> entries;
    return entries;
}

}  // namespace

const BenchmarkFamily* FindBenchmarkFamily(const char* shortName) {
    for (const BenchmarkFamily& family : Entries()) {
        if (std::strcmp(family.shortName, shortName) == 0) {
            return &family;
        }
    }
    return nullptr;
}

RegisterBenchmarkFamily::RegisterBenchmarkFamily(const BenchmarkFamily& family) {
    Entries().push_back(family);
}

}  // namespace zbench
