// A GPIB-ETHERNET controller through a Winsock socket.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "../StreamLoops.h"
#include "../Transport.h"

namespace zprologix {

namespace {

// select() waits at most this long at a time; a deadline may be "never".
timeval Until(Clock::time_point deadline) {
    // The time left, clamped to between zero and 60 s, split into seconds and microseconds: with
    // 2.5 s left this gives tv_sec 2 and tv_usec 500000. A deadline already past gives zero, so
    // select only polls.
    long long left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    left = left < 0 ? 0 : left > 60000000 ? 60000000 : left;
    timeval t;
    t.tv_sec = static_cast<long>(left / 1000000);
    t.tv_usec = static_cast<long>(left % 1000000);
    return t;
}

// Ok when the socket can be read (write) now, or tells an error there.
Io WaitFor(SOCKET s, bool write, Clock::time_point deadline) {
    // Loops because select may come back empty after a 60 s slice while the deadline is still
    // ahead. Only the deadline itself ends the wait with Timeout.
    for (;;) {
        fd_set ready, failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(s, &ready);
        FD_SET(s, &failed);
        timeval wait = Until(deadline);
        // The socket is watched in the read set or the write set, as `write` chooses, and in the
        // exception set. Winsock reports a failed non-blocking connect in the exception set, so
        // that case also returns Ok, and the caller finds the error itself.
        const int n = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &wait);
        if (n > 0) {
            return Io::Ok;
        }
        // A failure of select itself is taken as a lost connection, not a time-out.
        if (n < 0) {
            return Io::Lost;
        }
        if (Clock::now() >= deadline) {
            return Io::Timeout;
        }
    }
}

// True when a call on the non-blocking socket failed only because nothing could move yet.
bool WouldBlock() {
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

// A send or recv's result as a stream loop's step takes it (StreamLoops.h).
long Moved(int n, bool endIsLoss) {
    // A positive count passes through. A zero means the peer closed: that is -1 for a receive and
    // 0 for a send. A socket error is 0 when it was only WSAEWOULDBLOCK, so the loop waits and
    // tries again, and -1 for any other error.
    if (n > 0) {
        return n;
    }
    if (n == 0) {
        return endIsLoss ? -1 : 0;
    }
    return WouldBlock() ? 0 : -1;
}

class TcpTransport : public Transport {
public:
    explicit TcpTransport(SOCKET s) : m_socket(s) {}
    ~TcpTransport() override { closesocket(m_socket); }
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    Io Send(const char* data, size_t size, Clock::time_point deadline) override {
        return SendAll(
            data, size,
            [this](const char* from, size_t n) {
                // At most 65536 bytes per send, so that the length fits the int that send takes.
                return Moved(send(m_socket, from, n > 65536 ? 65536 : static_cast<int>(n), 0),
                             false);
            },
            [&] { return WaitFor(m_socket, true, deadline); });
    }

    Io Receive(std::string& into, Clock::time_point deadline) override {
        // End of stream: the adapter closed the connection.
        return ReceiveSome(
            into,
            [this](char* to, size_t n) {
                // `true`: a zero from recv is the adapter closing, which becomes a loss.
                return Moved(recv(m_socket, to, static_cast<int>(n), 0), true);
            },
            [&] { return WaitFor(m_socket, false, deadline); });
    }

    // The socket is non-blocking, so recv fails with WSAEWOULDBLOCK once the queue is empty and
    // the loop stops there. It also stops on close or error. Bytes that arrive after that are
    // kept.
    void DiscardInput() override {
        char buffer[4096];
        while (recv(m_socket, buffer, sizeof buffer, 0) > 0) {
        }
    }

private:
    SOCKET m_socket;
};

// Creates the socket, makes it non-blocking and connects, waiting for writability until the
// deadline when the connect is in progress. On every failure it sets `reason` and closes the
// socket. The socket stays non-blocking, which Moved and DiscardInput depend on.
SOCKET ConnectTo(const addrinfo& address, Clock::time_point deadline, int& reason) {
    SOCKET s = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (s == INVALID_SOCKET) {
        reason = WSAGetLastError();
        return INVALID_SOCKET;
    }
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    if (connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
        if (!WouldBlock()) {
            reason = WSAGetLastError();
            closesocket(s);
            return INVALID_SOCKET;
        }
        int error = 0;
        int length = sizeof error;
        if (WaitFor(s, true, deadline) != Io::Ok ||
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 ||
            error != 0) {
            // When the wait ended without an error from SO_ERROR, whether by time-out, a select
            // failure or a failed getsockopt, the reason becomes WSAETIMEDOUT. OpenTcp treats that
            // as Missing.
            reason = error != 0 ? error : WSAETIMEDOUT;
            closesocket(s);
            return INVALID_SOCKET;
        }
    }
    const BOOL on = TRUE;
    // Turns off Nagle's algorithm, so that short commands go out at once instead of waiting to be
    // coalesced.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return s;
}

}  // namespace

std::unique_ptr<Transport> OpenTcp(const std::string& host, unsigned port,
                                   Clock::time_point deadline, std::string& error,
                                   OpenFailure& failure) {
    // Started once for the process and never ended: the library may be
    // unloaded with a connection open in another thread's call.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    // Used only in the message for a connect that failed.
    const std::string where = host + " port " + std::to_string(port);
    if (!started) {
        failure = OpenFailure::Other;
        error = "cannot start Winsock";
        return nullptr;
    }
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    // The port goes in as a service string, so every result carries it. A host that does not
    // resolve counts as Missing.
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        failure = OpenFailure::Missing;
        error = "cannot find " + host + " (error " + std::to_string(WSAGetLastError()) + ")";
        return nullptr;
    }
    // Stays as connection refused if no address was tried.
    int reason = WSAECONNREFUSED;
    SOCKET s = INVALID_SOCKET;
    // Tries each resolved address in turn (IPv4 and IPv6, given AF_UNSPEC) until one connects.
    // Every attempt shares the one deadline, and `reason` keeps the last failure.
    for (const addrinfo* a = found; a != nullptr && s == INVALID_SOCKET; a = a->ai_next) {
        s = ConnectTo(*a, deadline, reason);
    }
    freeaddrinfo(found);
    if (s == INVALID_SOCKET) {
        // A refusal or a time-out means nothing answered there (Missing). Any other error is
        // Other.
        failure = reason == WSAECONNREFUSED || reason == WSAETIMEDOUT ? OpenFailure::Missing
                                                                      : OpenFailure::Other;
        error = "cannot connect to " + where + " (error " + std::to_string(reason) + ")";
        return nullptr;
    }
    failure = OpenFailure::None;
    return std::unique_ptr<Transport>(new TcpTransport(s));
}

}  // namespace zprologix
