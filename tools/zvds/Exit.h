// The tool's exit statuses.
#pragma once

namespace zvds_tool {

enum Exit { kOk = 0, kInstrumentFailure = 1, kUsage = 2, kInterrupted = 130 };

}  // namespace zvds_tool
