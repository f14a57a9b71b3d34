// One instrument of the simulated bench on a pseudo-terminal (Linux).
#pragma once

#include <ostream>
#include <string>

namespace zvds_tool {

// Serves the bench's instrument at `address` on a new pseudo-terminal in raw
// mode, `terminator` 0 = lf, 1 = crlf, 2 = none, until SIGINT or SIGTERM.
// Prints the device path (one line, flushed) to `out` once it is ready.
// Returns the tool's exit status.
int ServeOnPty(const std::string& address, int terminator, std::ostream& out, std::ostream& err);

}  // namespace zvds_tool
