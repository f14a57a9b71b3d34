/*
 * Draws a progress bar on standard error, rewritten in place with a carriage return, only when
 * standard error is a terminal and more than one capture is planned. Update redraws the line and
 * marks it open. Finish adds the line feed only if something was drawn, so it can be called
 * whatever happened before.
 */
#include "Progress.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zvds_tool {

bool IsTerminal(FILE* stream) {
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

namespace {

std::string Clock(double seconds) {
    // Rounds to the nearest second: 3725.4 s shows as 1:02:05 and 65 s as 1:05.
    const long long whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof(text), "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

std::string ProgressLine(int done, int total, double elapsedSeconds) {
    const int width = 30;
    // With a total of 0 the bar is drawn full. Example: 3 of 10 fills 9 of the 30 cells.
    const int filled =
        total > 0 ? static_cast<int>(static_cast<long long>(done) * width / total) : width;
    std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                       std::string(static_cast<size_t>(width - filled), '.') + "] " +
                       std::to_string(done) + "/" + std::to_string(total) + "  " +
                       Clock(elapsedSeconds) + " elapsed";
    // Assumes each remaining capture takes the average so far: 3 done in 6 s out of 10 gives 14 s
    // left.
    if (done > 0 && done < total) {
        line += ", about " + Clock(elapsedSeconds / done * (total - done)) + " left";
    }
    return line;
}

// A run of a single capture gets no bar.
Progress::Progress(int total)
    : m_total(total),
      m_shown(total > 1 && IsTerminal(stderr)),
      m_start(std::chrono::steady_clock::now()) {}

void Progress::Update(int done) {
    if (!m_shown) {
        return;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    // Padding covers the end of a longer line before it.
    std::fprintf(stderr, "\r%-72s", ProgressLine(done, m_total, elapsed).c_str());
    std::fflush(stderr);
    m_open = true;
}

void Progress::Finish() {
    if (m_open) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        m_open = false;
    }
}

}  // namespace zvds_tool
