// zvds serve --prologix: the simulated Prologix-compatible GPIB adapter with
// the bench's GPIB instruments, served by the simulator (loaded at run time)
// on a pseudo-terminal or a loopback TCP port.
#pragma once

#include <ostream>

namespace zvds_tool {

// Serves until SIGINT or SIGTERM (then 130). Prints where it serves (a
// device path, "127.0.0.1:PORT") as the first line of `out`, flushed, and
// how to read it on `err`. Returns the tool's exit status.
int ServeAdapter(bool pty, unsigned port, std::ostream& out, std::ostream& err);

}  // namespace zvds_tool
