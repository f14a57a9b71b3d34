// A GPIB-ETHERNET controller through a TCP socket.
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "../StreamLoops.h"
#include "../Transport.h"
#include "PollWait.h"

namespace zprologix {

namespace {

// Owns the connected socket and closes it in the destructor. Copying is deleted so no two objects
// close one descriptor.
class TcpTransport : public Transport {
public:
    explicit TcpTransport(int fd) : m_fd(fd) {}
    ~TcpTransport() override { close(m_fd); }
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    Io Send(const char* data, size_t size, Clock::time_point deadline) override {
        return SendAll(
            data, size,
            [this](const char* from, size_t n) {
                // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error, which
                // counts as loss, instead of a SIGPIPE that would end the process.
                return Moved(send(m_fd, from, n, MSG_NOSIGNAL), false);
            },
            [&] { return WaitFor(m_fd, POLLOUT, deadline); });
    }

    Io Receive(std::string& into, Clock::time_point deadline) override {
        // End of stream: the adapter closed the connection.
        return ReceiveSome(
            into, [this](char* to, size_t n) { return Moved(recv(m_fd, to, n, 0), true); },
            [&] { return WaitFor(m_fd, POLLIN, deadline); });
    }

    // Non-blocking reads drain whatever is queued and stop when none is left, at end of stream, or
    // on an error.
    void DiscardInput() override {
        char buffer[4096];
        while (recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }

private:
    int m_fd;
};

// One address tried: connected before the deadline, or -1.
int ConnectTo(const addrinfo& address, Clock::time_point deadline, int& reason) {
    // Non-blocking, so connect returns EINPROGRESS and the wait below can keep to the deadline.
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
    if (fd < 0) {
        reason = errno;
        return -1;
    }
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            reason = errno;
            close(fd);
            return -1;
        }
        int error = 0;
        socklen_t length = sizeof error;
        // The outcome of a pending connect is read with SO_ERROR. A timeout, or a failure that
        // leaves no error code, is reported as ETIMEDOUT.
        if (WaitFor(fd, POLLOUT, deadline) != Io::Ok ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            reason = error != 0 ? error : ETIMEDOUT;
            close(fd);
            return -1;
        }
    }
    // Commands are short lines: each goes out at once.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

}  // namespace

std::unique_ptr<Transport> OpenTcp(const std::string& host, unsigned port,
                                   Clock::time_point deadline, std::string& error,
                                   OpenFailure& failure) {
    const std::string where = host + " port " + std::to_string(port);
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The port goes in as a service string. AF_UNSPEC lets the lookup return both IPv4 and IPv6
    // addresses.
    const int lookup = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (lookup != 0) {
        failure = OpenFailure::Missing;
        error = "cannot find " + host + ": " + gai_strerror(lookup);
        return nullptr;
    }
    int reason = ECONNREFUSED;
    int fd = -1;
    // Addresses are tried in order under one shared deadline, and the loop stops at the first one
    // that connects. Each failed try overwrites `reason`, so the message names the last error.
    for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ConnectTo(*a, deadline, reason);
    }
    freeaddrinfo(found);
    if (fd < 0) {
        // Refused, timed out and unreachable count as Missing, meaning nothing is listening. Every
        // other error counts as Other.
        failure = reason == ECONNREFUSED || reason == ETIMEDOUT || reason == EHOSTUNREACH
                      ? OpenFailure::Missing
                      : OpenFailure::Other;
        error = "cannot connect to " + where + ": " + strerror(reason);
        return nullptr;
    }
    failure = OpenFailure::None;
    return std::unique_ptr<Transport>(new TcpTransport(fd));
}

}  // namespace zprologix
