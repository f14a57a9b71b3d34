// The byte stream to the adapter: a serial port (POSIX termios, Win32
// communications) or a TCP connection (sockets, Winsock). Each platform gives
// its own in posix/ and win32/.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace zprologix {

using Clock = std::chrono::steady_clock;

enum class Io {
    Ok,
    Timeout,  // nothing (more) before the deadline
    Lost,     // the device or connection is gone
};

class Transport {
public:
    virtual ~Transport() = default;
    // Sends all of `data` before `deadline`.
    virtual Io Send(const char* data, size_t size, Clock::time_point deadline) = 0;
    // Waits until bytes have arrived or `deadline` passes, and appends what
    // has arrived (up to a chunk) to `into`.
    virtual Io Receive(std::string& into, Clock::time_point deadline) = 0;
    // What the system holds of bytes that arrived and were not read.
    virtual void DiscardInput() = 0;
};

// Why an open failed.
enum class OpenFailure {
    None,
    Missing,  // no such device, or nothing listening
    Busy,     // another program has the serial adapter open
    Other,
};

// A serial adapter at `device`, raw, 115200 baud 8N1 (what an AR488 expects;
// a GPIB-USB controller's USB link ignores the rate), locked against other
// programs. Null with `error` and `failure` set when it cannot be opened.
std::unique_ptr<Transport> OpenSerial(const std::string& device, std::string& error,
                                      OpenFailure& failure);
// A TCP connection to `host`:`port`, made before `deadline`.
std::unique_ptr<Transport> OpenTcp(const std::string& host, unsigned port,
                                   Clock::time_point deadline, std::string& error,
                                   OpenFailure& failure);

}  // namespace zprologix
