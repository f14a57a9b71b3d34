// zvds doctor's word on a Prologix-compatible GPIB adapter, when the VISA
// library is ours for one.
#pragma once

#include <ostream>

#include "VisaLibrary.h"

namespace zvds_tool {

// When `visa` is the adapter library (it reports on its adapter), writes
// which adapter it reached and the adapter's answer to ++ver, or why it
// reached none. False only when it reached none.
bool ReportAdapter(const zhost::VisaLibrary& visa, std::ostream& out);

}  // namespace zvds_tool
