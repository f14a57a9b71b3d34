// The simulated adapter's side of its link to the host: a pseudo-terminal
// (the GPIB-USB controller's serial port) or a TCP port on 127.0.0.1 (the
// GPIB-ETHERNET controller's). One host at a time; each platform gives its
// own in posix/ and win32/.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace zsim {

class HostLink {
public:
    virtual ~HostLink() = default;
    // What ZVDS_PROLOGIX takes to reach it: a device path, "127.0.0.1:port".
    virtual std::string Where() const = 0;
    // Waits up to `ms` for bytes from the host (or, with `writing`, for room
    // to send), taking a new host's connection meanwhile.
    virtual void Wait(int ms, bool writing) = 0;
    // Appends up to `max` bytes the host sent; false when the host went away
    // (the link waits for the next one).
    virtual bool Read(std::string& into, size_t max) = 0;
    // Sends up to `size` bytes; how many were taken (0 when the host cannot
    // take more now), -1 when the host went away.
    virtual long Write(const char* data, size_t size) = 0;
    // Whether a host is there to talk to.
    virtual bool HasHost() const = 0;
    // The link goes down and comes back (a USB plug pulled and put back, a
    // cable cut): the host loses its connection, and can make a new one.
    // False with `error` when it cannot come back.
    virtual bool HangUp(std::string& error) = 0;
    // Whether the host's side loses the adapter's power with the link (USB).
    virtual bool PoweredByLink() const = 0;
};

// A new pseudo-terminal in raw mode; `alias`, when not empty, is a symbolic
// link to it that follows it across hang-ups (as udev's /dev/serial/by-id).
std::unique_ptr<HostLink> OpenPtyLink(const std::string& alias, std::string& error);
// A TCP port on 127.0.0.1 only; 0 picks a free one.
std::unique_ptr<HostLink> OpenTcpLink(unsigned port, std::string& error);

}  // namespace zsim
