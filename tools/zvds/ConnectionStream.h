// One client connection as cpp-httplib reads and writes it, with the two
// limits the library does not keep for a server: the request must arrive
// whole before a deadline (a client that trickles it or sends nothing is cut
// off), and only so many of its bytes are taken (no request line or header
// block grows without end). Linux sockets.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace zvds_tool {

class ConnectionStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    // `readLimit`: the bytes the request line and headers may take.
    ConnectionStream(socket_t sock, Clock::time_point deadline, size_t readLimit,
                     std::chrono::milliseconds writeTimeout);

    // Once the headers are read and accepted: the request has `bytes` more to
    // read (the body they announce), and ends there.
    void AllowBody(size_t bytes) { m_limit = m_taken + bytes; }

    bool is_readable() const override;
    // The client is still there and takes data within the write time-out.
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_sock; }

private:
    // Waits for `events` until `until`; false on a time-out or a closed socket.
    bool Wait(short events, Clock::time_point until) const;

    socket_t m_sock;
    Clock::time_point m_deadline;
    size_t m_limit;
    size_t m_taken = 0;
    std::chrono::milliseconds m_writeTimeout;
    char m_buffer[4096];
    size_t m_begin = 0, m_end = 0;  // what m_buffer holds, not yet taken
};

}  // namespace zvds_tool
