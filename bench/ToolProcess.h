// zvds run as a program by the benchmarks, as a user runs it.
#pragma once

#include <string>
#include <vector>

namespace zbench {

// Runs zvds (ZVDS_TOOL_PATH) to its end, its output thrown away, with
// `environment` ("NAME=value") added to this program's. Its peak resident
// size in kB; -1 when it failed.
long RunTool(const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment = {});

}  // namespace zbench
