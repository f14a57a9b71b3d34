// Where the adapter is: a serial device (a GPIB-USB controller, an AR488) or
// a host and TCP port (a GPIB-ETHERNET controller), as the user names it in
// ZVDS_PROLOGIX or, where a program cannot be handed an environment (the
// host application on Windows), on the first line of prologix.txt beside
// the library.
#pragma once

#include <cstdint>
#include <string>

namespace zprologix {

constexpr uint16_t kDefaultPort = 1234;  // the GPIB-ETHERNET controller's
constexpr char kEnvironmentName[] = "ZVDS_PROLOGIX";
constexpr char kFileName[] = "prologix.txt";

struct Location {
    enum class Kind { Serial, Tcp };
    Kind kind = Kind::Serial;
    std::string device;  // Serial: "/dev/ttyUSB0", "COM3"
    std::string host;    // Tcp
    uint16_t port = kDefaultPort;
    std::string source;  // where it was named: "ZVDS_PROLOGIX" or the file

    // As people write it: "/dev/ttyUSB0", "COM3", "192.168.1.20:1234".
    std::string Text() const;
};

// A serial device is a path ("/dev/ttyUSB0", "\\.\COM12") or COMn; anything
// else is host[:port] ("[v6 address]:port" for IPv6). False with `error`
// for a text that is neither.
bool ParseLocation(const std::string& text, Location& out, std::string& error);

// ZVDS_PROLOGIX when set (`environment`, null when not), else the first line
// of prologix.txt in `libraryFolder` that is neither empty nor a "#" comment.
// False with `error` saying what was looked at.
bool FindLocation(const char* environment, const std::string& libraryFolder, Location& out,
                  std::string& error);

}  // namespace zprologix
