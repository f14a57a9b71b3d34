// The VISA functions of the library the plug-ins bind, for the tool's own
// calls: on sessions of its own (VisaProbe) and on a plug-in's session
// (SessionQuery).
#pragma once

#include <string>

#include "Visa.h"

namespace zhost {

struct VisaFunctions {
    ViOpenDefaultRMFn openRM = nullptr;
    ViOpenFn open = nullptr;
    ViCloseFn close = nullptr;
    ViGetAttributeFn getAttribute = nullptr;
    ViSetAttributeFn setAttribute = nullptr;
    ViReadFn read = nullptr;
    ViWriteFn write = nullptr;
    ViFlushFn flush = nullptr;  // may be missing: the plug-ins do without it
};

// The functions of the library the plug-ins would bind now; false when there
// is none or it lacks one of the seven the plug-ins take. `library` is its
// file, or why there is none.
bool BindVisaFunctions(VisaFunctions& functions, std::string& library);

}  // namespace zhost
