// VISA statuses by their standard names, and what they mean for someone
// looking for an instrument: for the trace and for the tool's messages.
#pragma once

#include <string>

#include "Visa.h"

namespace zhost {

// "VI_ERROR_RSRC_NFOUND"; the number in hex (0xBFFF0099) for a status
// without a name here.
std::string VisaStatusName(ViStatus status);

// "VI_ERROR_RSRC_NFOUND: no resource at GPIB0::1::INSTR": the name and, where
// known, what it means for `resource`.
std::string VisaStatusText(ViStatus status, const std::string& resource);

}  // namespace zhost
