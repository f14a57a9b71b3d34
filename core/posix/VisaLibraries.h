// Linux: the VISA libraries a plug-in tries, in order.
#pragma once

#include <string>
#include <vector>

namespace zvds {

// The vendors' libraries by their usual names, then our own VISA library over
// pyvisa-py (libzvds_pyvisa.so) beside the plug-in at `modulePath` and one
// folder up (plug-ins install to lib/zvds/plugins/, the VISA helpers to
// lib/zvds/). An empty `modulePath` leaves the last two out.
std::vector<std::string> VisaLibraryCandidates(const std::string& modulePath);

}  // namespace zvds
