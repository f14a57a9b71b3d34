// The lists viFindRsrc hands out, walked by viFindNext and ended by viClose.
#pragma once

#include <string>
#include <vector>

#include "Visa.h"

namespace zpyvisa {

// Keeps every name after the first (which viFindRsrc returns itself) under a
// new handle, outside the range of pyvisa-py's session numbers.
ViObject OpenFindList(const std::vector<std::string>& names);
// The next name, or VI_ERROR_RSRC_NFOUND past the end, VI_ERROR_INV_OBJECT
// for a handle that is no open list.
ViStatus NextInFindList(ViObject list, std::string& name);
// False when `list` is not a find list (then it is a session).
bool CloseFindList(ViObject list);

}  // namespace zpyvisa
