// A progress line for long capture runs, on standard error when that is a
// terminal (a log gets no carriage returns).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace zvds_tool {

// Whether `stream` (stdout, stderr) is a terminal rather than a file or pipe.
bool IsTerminal(FILE* stream);

class Progress {
public:
    explicit Progress(int total);
    // After capture `done` of the total.
    void Update(int done);
    // Ends the line (after the last capture or an interrupt).
    void Finish();

private:
    int m_total;
    bool m_shown;
    bool m_open = false;
    std::chrono::steady_clock::time_point m_start;
};

// "[###.......] 3/10  0:02 elapsed, about 0:05 left"
std::string ProgressLine(int done, int total, double elapsedSeconds);

}  // namespace zvds_tool
