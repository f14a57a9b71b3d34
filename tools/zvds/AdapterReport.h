// zvds doctor's word on a Prologix-compatible GPIB adapter, when the VISA
// library is ours for one.
#pragma once

#include <ostream>
#include <string>

#include "VisaLibrary.h"

namespace zvds_tool {

// When `visa` is the adapter library (it reports on its adapter), writes
// which adapter it reached and the adapter's answer to ++ver, or why it
// reached none. False only when it reached none.
bool ReportAdapter(const zhost::VisaLibrary& visa, std::ostream& out);

// Whether the adapter library (`visa`) reaches its adapter; `why` when not.
// Asked before a plug-in opens through it, so that a failed open says why.
bool AdapterReached(const zhost::VisaLibrary& visa, std::string& why);

}  // namespace zvds_tool
