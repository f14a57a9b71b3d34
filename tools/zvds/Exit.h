// The tool's exit statuses.
#pragma once

#include <string>

namespace zvds_tool {

enum Exit { kOk = 0, kInstrumentFailure = 1, kUsage = 2, kInterrupted = 130 };

// What a usage error ends with: where to read how the command is used.
inline std::string SeeHelp(const std::string& command) {
    return "run 'zvds " + (command.empty() ? "" : command + " ") + "--help' for its usage";
}

}  // namespace zvds_tool
