// The resource search's find lists, which viClose also closes.
#pragma once

#include "../core/Visa.h"

namespace zsim {

// Releases a find list; false when `vi` is not one.
bool CloseFindList(ViObject vi);

}  // namespace zsim
