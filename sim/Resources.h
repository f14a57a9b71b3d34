// What the simulator's VISA functions share inside the library: the bench's
// resource names and object numbers, for the resource search.
#pragma once

#include <string>
#include <vector>

#include "../core/Visa.h"

namespace zsim {

// The resources that have an instrument, by canonical name ("GPIB0::1"), sorted.
std::vector<std::string> ResourceNames();
// Whether `vi` is an open default resource manager.
bool IsResourceManager(ViObject vi);
// A new object number; numbers are never reused.
ViObject NewObjectNumber();
// Releases a find list (FindResources.cpp); false when `vi` is not one.
bool CloseFindList(ViObject vi);

}  // namespace zsim
