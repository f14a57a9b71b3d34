// A simulated serial port of the VISA library: the line to its instrument and
// the bytes that arrived and were not read yet. Reads take from that input
// as a real port's do: up to a count or a termination character, and a read
// that wants more than has arrived waits for the time-out.
#pragma once

#include <memory>
#include <string>

#include "../core/Visa.h"
#include "SerialLine.h"

namespace zsim {

struct SerialPort {
    std::shared_ptr<SerialLine> line;
    ViUInt32 baud = 0;  // the instrument's own rate
    std::string input;  // arrived, not yet read

    // Bytes written by a session at `sessionBaud`.
    void Write(const std::string& data, ViUInt32 sessionBaud);
    // Moves what the instrument sent into the input, as a session at
    // `sessionBaud` receives it.
    void Arrive(ViUInt32 sessionBaud);
    // One read of at most `count` bytes into `out`; ends at `termChar` when
    // `stopAtTermChar`. VI_ERROR_TMO when fewer than asked arrived.
    ViStatus Read(ViUInt32 count, bool stopAtTermChar, char termChar, std::string& out);
};

}  // namespace zsim
