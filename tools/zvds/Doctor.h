// zvds doctor: where the plug-ins' VISA library and registry store are, and
// whether each known plug-in loads.
#pragma once

#include <ostream>

#include "VisaLibrary.h"

namespace zvds_tool {

// 0, or 1 when something stands in the plug-ins' way (no VISA library for
// `choice`, pyvisa-py that does not start, a plug-in that does not load).
int Doctor(std::ostream& out, zhost::VisaChoice choice);

}  // namespace zvds_tool
