// What the tool knows of each plug-in family, from the plug-ins' own
// declarations: its short name, its registry name and the range of its
// sample codes, for plots drawn to the instrument's scale.
#pragma once

#include <cstdint>
#include <string>

#include "ZvdsFamilies.h"

namespace zvds_tool {

using zvds_families::Family;

// The family of a plug-in file (by its name, dso_example.dll or
// libdso_example.so); null for a plug-in the tool does not know.
const Family* FamilyOfPlugin(const std::string& path);

// The scale of a plug-in the tool does not know: the whole 16-bit range.
constexpr uint32_t kUnknownFullScale = 65535;

}  // namespace zvds_tool
