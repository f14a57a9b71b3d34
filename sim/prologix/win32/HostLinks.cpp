// The simulated adapter's host link on Windows: a loopback TCP port
// (Winsock). Pseudo-terminals are Linux's.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "../HostLink.h"

namespace zsim {

namespace {

// True when the last Winsock call on this thread failed only because nothing was ready on a
// non-blocking socket, or because it was interrupted, so the caller tries again later instead of
// dropping the host.
bool WouldBlock() {
    const int reason = WSAGetLastError();
    return reason == WSAEWOULDBLOCK || reason == WSAEINTR;
}

// Sets FIONBIO so that accept, recv and send return at once; Open applies it to the listener and
// Accept applies it to each host.
void NonBlocking(SOCKET s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}

// Serves one host over a loopback port: Open listens, Wait polls and accepts, and Read and Write
// move bytes. m_host is INVALID_SOCKET while no host is connected.
class TcpLink : public HostLink {
public:
    ~TcpLink() override {
        DropHost();
        if (m_listener != INVALID_SOCKET) {
            closesocket(m_listener);
        }
    }

    bool Open(unsigned port, std::string& error) {
        // WSAStartup runs once per process, in the static's initializer on the first Open; if it
        // failed, this and every later Open fail without making a socket.
        static const bool started = [] {
            WSADATA data;
            return WSAStartup(MAKEWORD(2, 2), &data) == 0;
        }();
        m_listener = started ? socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : INVALID_SOCKET;
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        // With port 0 the system picks one, and getsockname below reads back the bound port that
        // m_port and Where report.
        address.sin_port = htons(static_cast<u_short>(port));
        // Loopback only: the simulated adapter is no business of the network.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (m_listener == INVALID_SOCKET ||
            bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 8) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            error = "cannot listen on 127.0.0.1 port " + std::to_string(port) + " (error " +
                    std::to_string(WSAGetLastError()) + ")";
            return false;
        }
        // Made non-blocking only after listen succeeds, so Accept's loop ends as soon as no
        // connection is pending.
        NonBlocking(m_listener);
        m_port = ntohs(address.sin_port);
        return true;
    }

    std::string Where() const override { return "127.0.0.1:" + std::to_string(m_port); }

    // Polls only the listener when no host is connected. It accepts only when the listener is
    // readable and the current host shows no data, hang-up or error.
    void Wait(int ms, bool writing) override {
        WSAPOLLFD wait[2] = {};
        wait[0].fd = m_listener;
        wait[0].events = POLLRDNORM;
        wait[1].fd = m_host;
        wait[1].events = static_cast<SHORT>(POLLRDNORM | (writing ? POLLWRNORM : 0));
        // A host with something to read (perhaps its end) is read first: one
        // that went away makes room for the next.
        if (WSAPoll(wait, m_host != INVALID_SOCKET ? 2 : 1, ms) > 0 &&
            (wait[0].revents & POLLRDNORM) != 0 &&
            (m_host == INVALID_SOCKET ||
             (wait[1].revents & (POLLRDNORM | POLLHUP | POLLERR)) == 0)) {
            Accept();
        }
    }

    // Returns false only after the host has closed or failed, and drops it first; when nothing is
    // ready or no host is connected, it returns true and appends nothing.
    bool Read(std::string& into, size_t max) override {
        if (m_host == INVALID_SOCKET) {
            return true;
        }
        char buffer[4096];
        // A max above 4096 is capped at the buffer, so one call appends at most 4096 bytes.
        const int n =
            recv(m_host, buffer, static_cast<int>(max < sizeof buffer ? max : sizeof buffer), 0);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            return true;
        }
        if (n == SOCKET_ERROR && WouldBlock()) {
            return true;
        }
        DropHost();
        return false;
    }

    // Returns the bytes sent, or 0 when the send would block, or -1 when there is no host or the
    // send failed; a failed send also drops the host.
    long Write(const char* data, size_t size) override {
        if (m_host == INVALID_SOCKET) {
            return -1;
        }
        const int n = send(m_host, data, static_cast<int>(size), 0);
        if (n >= 0) {
            return n;
        }
        if (WouldBlock()) {
            return 0;
        }
        DropHost();
        return -1;
    }

    bool HasHost() const override { return m_host != INVALID_SOCKET; }

    // Closes only the host's connection; the listener stays open, so the next host can connect.
    bool HangUp(std::string&) override {
        DropHost();
        return true;
    }

    bool PoweredByLink() const override { return false; }

private:
    // One host at a time, as the adapter serves one: a second is closed at once.
    void Accept() {
        // Repeats until accept would block, which drains every pending connection: the first
        // becomes the host and the rest are closed.
        for (;;) {
            SOCKET s = accept(m_listener, nullptr, nullptr);
            if (s == INVALID_SOCKET) {
                return;
            }
            if (m_host != INVALID_SOCKET) {
                closesocket(s);
                continue;
            }
            NonBlocking(s);
            const BOOL on = TRUE;
            // Disables Nagle's delay so that short replies go out at once.
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
            m_host = s;
        }
    }

    void DropHost() {
        if (m_host != INVALID_SOCKET) {
            closesocket(m_host);
            m_host = INVALID_SOCKET;
        }
    }

    SOCKET m_listener = INVALID_SOCKET;
    SOCKET m_host = INVALID_SOCKET;
    unsigned m_port = 0;
};

}  // namespace

// Always fails with this message, so a caller gets nullptr and is told to use TCP.
std::unique_ptr<HostLink> OpenPtyLink(const std::string&, std::string& error) {
    error = "pseudo-terminals are Linux's: serve on TCP (--tcp PORT)";
    return nullptr;
}

// On a failed Open, the link is destroyed and the caller gets nullptr with error set.
std::unique_ptr<HostLink> OpenTcpLink(unsigned port, std::string& error) {
    std::unique_ptr<TcpLink> link(new TcpLink);
    if (!link->Open(port, error)) {
        return nullptr;
    }
    return link;
}

}  // namespace zsim
