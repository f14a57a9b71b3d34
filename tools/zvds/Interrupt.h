// SIGINT and SIGTERM end a capture run at the next safe point: the read in
// progress finishes, the files are completed, the session is closed.
#pragma once

#include <chrono>

namespace zvds_tool {

// From now on, an interrupt is noted instead of ending the program.
void CatchInterrupts();
bool Interrupted();

// Waits until `deadline`; false when an interrupt came first.
bool WaitUntil(std::chrono::steady_clock::time_point deadline);

}  // namespace zvds_tool
