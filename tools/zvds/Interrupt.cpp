#include "Interrupt.h"

#include <algorithm>
#include <csignal>
#include <thread>

namespace zvds_tool {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void NoteInterrupt(int) {
    g_interrupted = 1;
}

}  // namespace

void CatchInterrupts() {
#if defined(_WIN32)
    std::signal(SIGINT, NoteInterrupt);
    std::signal(SIGTERM, NoteInterrupt);
#else
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    // Calls under way (the bus read) go on: the run stops between reads.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

bool Interrupted() {
    return g_interrupted != 0;
}

bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
    // Short naps, so that an interrupt is seen within a tenth of a second.
    const auto nap = std::chrono::milliseconds(100);
    while (!Interrupted()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return true;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(deadline - now, nap));
    }
    return false;
}

}  // namespace zvds_tool
