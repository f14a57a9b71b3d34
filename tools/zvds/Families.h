// What the tool knows of each plug-in family, from the plug-ins' own
// declarations: its short name, its registry name, the range of its sample
// codes and its identification query; and how every output names the plug-in
// a capture came from.
#pragma once

#include <cstdint>
#include <string>

#include "ZvdsFamilies.h"

namespace zvds_tool {

using zvds_families::Family;

// The family of a plug-in file (by its name, dso_example.dll or
// libdso_example.so); null for a plug-in the tool does not know.
const Family* FamilyOfPlugin(const std::string& path);

// The family of a short name, without regard to case; null for none.
const Family* FamilyOfShortName(const std::string& name);

// "lc9350, rhx4402, ...": every short name, for messages and help.
std::string ShortNames();

// The scale of a plug-in the tool does not know: the whole 16-bit range.
constexpr uint32_t kUnknownFullScale = 65535;

// What a capture came from, named alike in CSV, JSON Lines, SVG and the
// view's API.
struct CaptureSource {
    std::string plugin;  // the short name ("lc9350"); a plug-in the tool does not know: its stem
    std::string family;  // the family it registers as; "" when the tool does not know it
    std::string file;    // the plug-in's file name, without its folder
    std::string address;
    uint32_t fullScale = kUnknownFullScale;  // the highest code: the top of the scale
};

CaptureSource DescribeSource(const std::string& pluginPath, const std::string& address);

}  // namespace zvds_tool
