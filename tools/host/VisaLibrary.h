// The VISA library that a plug-in loaded now would bind, found the way the
// plug-ins find it, for the tool's own calls (the resource search) and its
// report of where VISA comes from.
#pragma once

#include <string>
#include <vector>

namespace zhost {

struct VisaLibrary {
    bool found = false;
    std::string path;  // the file the functions are in
    // Taken from the functions the process already has loaded globally (a
    // simulator or trace layer the tool loaded), not loaded by name.
    bool global = false;
    std::vector<std::string> tried;  // the names tried, in order
    void* handle = nullptr;          // where to look functions up
};

// Loads the library (privately) when the process has none yet, as a plug-in would.
VisaLibrary FindVisaLibrary();
// A function of that library by its name; null when it lacks it.
void* VisaFunction(const VisaLibrary& library, const char* name);

}  // namespace zhost
