#include "VisaLibraries.h"

#include <iterator>

namespace zvds {

namespace {

// Vendors first; the last one is an incomplete open-source library.
const char* const kVendorLibraries[] = {
    "libivivisa.so.7",  // IVI shared components
    "libvisa.so",       // NI-VISA
    "libvisa.so.7",     // NI-VISA, legacy name
    "libiovisa.so",     // Keysight IO Libraries
    "librsvisa.so",     // Rohde & Schwarz VISA
    "libvisa.so.0",
};

constexpr const char* kPyvisaLibrary = "libzvds_pyvisa.so";

}  // namespace

std::vector<std::string> VisaLibraryCandidates(const std::string& modulePath) {
    std::vector<std::string> names(std::begin(kVendorLibraries), std::end(kVendorLibraries));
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
