// The VISA libraries that a plug-in loads on Linux when the process has none
// loaded globally, in the order tried. The host tool reports from the same list.
#pragma once

namespace zvds {

// The last one is an incomplete open-source library.
constexpr const char* const kVisaLibraryNames[] = {
    "libivivisa.so.7",  // IVI shared components
    "libvisa.so",       // NI-VISA
    "libvisa.so.7",     // NI-VISA, legacy name
    "libiovisa.so",     // Keysight IO Libraries
    "librsvisa.so",     // Rohde & Schwarz VISA
    "libvisa.so.0",
};

}  // namespace zvds
