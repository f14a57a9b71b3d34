// One instrument of the simulated bench on a pseudo-terminal (Linux).
#pragma once

#include <ostream>
#include <string>

namespace zvds_tool {

// Serves the bench's instrument at `address` on a new pseudo-terminal in raw
// mode, `terminator` 0 = lf, 1 = crlf, 2 = none, until SIGINT or SIGTERM.
// Prints the device path (one line, flushed) to `out` once it is ready, then
// the command that reads it. Returns the tool's exit status: 130 when a
// signal ended it.
int ServeOnPty(const std::string& address, int terminator, std::ostream& out, std::ostream& err);

}  // namespace zvds_tool
