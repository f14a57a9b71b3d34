// zvds doctor: where the plug-ins' VISA library and registry store are, and
// whether each known plug-in loads.
#pragma once

#include <ostream>

namespace zvds_tool {

// 0, or 1 when something stands in the plug-ins' way (no VISA library, a
// plug-in that does not load).
int Doctor(std::ostream& out);

}  // namespace zvds_tool
