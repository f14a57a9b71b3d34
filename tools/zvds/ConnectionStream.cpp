#include "ConnectionStream.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace zvds_tool {

namespace {

int MillisUntil(ConnectionStream::Clock::time_point until) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - ConnectionStream::Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60 * 60 * 1000));
}

void Address(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

// True when the peer has closed its side or the socket failed; data the peer
// sent stays to be read.
bool PeerGone(socket_t sock) {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
        return false;
    }
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        return true;
    }
    char byte;
    const ssize_t n = recv(sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

ConnectionStream::ConnectionStream(socket_t sock, Clock::time_point deadline, size_t readLimit,
                                   std::chrono::milliseconds writeTimeout)
    : m_sock(sock), m_deadline(deadline), m_limit(readLimit), m_writeTimeout(writeTimeout) {}

bool ConnectionStream::Wait(short events, Clock::time_point until) const {
    for (;;) {
        pollfd p{m_sock, events, 0};
        const int ready = poll(&p, 1, MillisUntil(until));
        if (ready > 0) {
            // An error is left for the read or write to report.
            return (p.revents & (events | POLLERR)) != 0;
        }
        // A signal (the tool's Ctrl-C) only interrupts the wait.
        if (ready < 0 && errno == EINTR && Clock::now() < until) {
            continue;
        }
        return false;
    }
}

bool ConnectionStream::is_readable() const {
    return m_begin < m_end || Wait(POLLIN, m_deadline);
}

bool ConnectionStream::is_writable() const {
    return !PeerGone(m_sock) && Wait(POLLOUT, Clock::now() + m_writeTimeout);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (m_taken >= m_limit) {
        // The end of what this request may send: a POST without a length has
        // an empty body, a header block past its cap ends unparsed.
        return 0;
    }
    if (m_begin == m_end) {
        if (!Wait(POLLIN, m_deadline)) {
            return -1;
        }
        const ssize_t got = recv(m_sock, m_buffer, sizeof(m_buffer), 0);
        if (got <= 0) {
            return got;
        }
        m_begin = 0;
        m_end = static_cast<size_t>(got);
    }
    const size_t n = std::min({size, m_end - m_begin, m_limit - m_taken});
    std::memcpy(ptr, m_buffer + m_begin, n);
    m_begin += n;
    m_taken += n;
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    if (!Wait(POLLOUT, Clock::now() + m_writeTimeout)) {
        return -1;
    }
    // A page that went away gives an error here, not a SIGPIPE.
    return send(m_sock, ptr, size, MSG_NOSIGNAL);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getpeername(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        Address(address, ip, port);
    }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getsockname(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        Address(address, ip, port);
    }
}

}  // namespace zvds_tool
