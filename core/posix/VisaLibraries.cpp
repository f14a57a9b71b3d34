#include "VisaLibraries.h"

#include <iterator>

#include "../VisaLibraryNames.h"

namespace zvds {

namespace {

constexpr const char* kPyvisaLibrary = "libzvds_pyvisa.so";

}  // namespace

std::vector<std::string> VisaLibraryCandidates(const std::string& modulePath) {
    std::vector<std::string> names(std::begin(kVisaLibraryNames), std::end(kVisaLibraryNames));
    const size_t slash = modulePath.rfind('/');
    if (slash != std::string::npos) {
        // Full paths: the plug-in's folder is not on the loader's search path.
        const std::string folder = modulePath.substr(0, slash + 1);
        names.push_back(folder + kPyvisaLibrary);
        names.push_back(folder + "../" + kPyvisaLibrary);
    }
    return names;
}

}  // namespace zvds
