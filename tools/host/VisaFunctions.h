// The VISA functions of the library the plug-ins bind, for the tool's own
// calls: on sessions of its own (VisaProbe) and on a plug-in's session
// (SessionQuery).
#pragma once

#include <string>

#include "VisaBinding.h"

namespace zhost {

// The functions of the library the plug-ins would bind now; false when there
// is none or it lacks one of the seven the plug-ins take by ordinal on
// Windows (viFlush may be missing: the plug-ins do without it there).
// `library` is its file, or why there is none.
bool BindVisaFunctions(zvds::VisaApi& functions, std::string& library);

}  // namespace zhost
