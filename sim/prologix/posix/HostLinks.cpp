// The simulated adapter's host links on Linux: a pseudo-terminal, a loopback
// TCP port.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "../HostLink.h"

namespace zsim {

namespace {

std::string Reason(const char* what) {
    return std::string(what) + ": " + strerror(errno);
}

class PtyLink : public HostLink {
public:
    explicit PtyLink(std::string alias) : m_alias(std::move(alias)) {}
    ~PtyLink() override {
        Close();
        if (!m_alias.empty()) {
            unlink(m_alias.c_str());
        }
    }

    bool Open(std::string& error) {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        const char* name = m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0
                               ? ptsname(m_master)
                               : nullptr;
        if (name == nullptr) {
            error = Reason("cannot open a pseudo-terminal");
            Close();
            return false;
        }
        m_path = name;
        // Our own descriptor on the device keeps the line up between hosts,
        // and sets it raw before any host opens it: nothing is echoed or
        // changed on the way (a CR stays a CR).
        m_device = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios mode = {};
        if (m_device < 0 || tcgetattr(m_device, &mode) != 0) {
            error = Reason("cannot open the pseudo-terminal's device");
            Close();
            return false;
        }
        cfmakeraw(&mode);
        tcsetattr(m_device, TCSANOW, &mode);
        if (!m_alias.empty()) {
            // Replaced in one step, so that a host never finds it missing.
            const std::string temporary = m_alias + ".new";
            unlink(temporary.c_str());
            if (symlink(m_path.c_str(), temporary.c_str()) != 0 ||
                rename(temporary.c_str(), m_alias.c_str()) != 0) {
                error = Reason(("cannot link " + m_alias).c_str());
                Close();
                return false;
            }
        }
        return true;
    }

    std::string Where() const override { return m_alias.empty() ? m_path : m_alias; }

    void Wait(int ms, bool writing) override {
        pollfd wait = {m_master, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
        poll(&wait, 1, ms);
    }

    bool Read(std::string& into, size_t max) override {
        char buffer[4096];
        const ssize_t n = read(m_master, buffer, max < sizeof buffer ? max : sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
        }
        return true;  // a host that closes the device leaves the line as it is
    }

    long Write(const char* data, size_t size) override {
        const ssize_t n = write(m_master, data, size);
        return n > 0 ? static_cast<long>(n) : 0;
    }

    bool HasHost() const override { return true; }

    bool HangUp(std::string& error) override {
        // The device comes back under a new name, which the alias follows
        // before the old one goes: the host's descriptor then reads as hung
        // up, and a host that opens the alias again finds the new device.
        const int master = m_master, device = m_device;
        m_master = m_device = -1;
        const bool back = Open(error);
        close(device);
        close(master);
        return back;
    }

    bool PoweredByLink() const override { return true; }

private:
    void Close() {
        if (m_device >= 0) {
            close(m_device);
        }
        if (m_master >= 0) {
            close(m_master);
        }
        m_device = m_master = -1;
    }

    std::string m_alias;
    std::string m_path;
    int m_master = -1;
    int m_device = -1;
};

class TcpLink : public HostLink {
public:
    ~TcpLink() override {
        DropHost();
        if (m_listener >= 0) {
            close(m_listener);
        }
    }

    bool Open(unsigned port, std::string& error) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        // Loopback only: the simulated adapter is no business of the network.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 8) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            error = Reason(("cannot listen on 127.0.0.1 port " + std::to_string(port)).c_str());
            return false;
        }
        m_port = ntohs(address.sin_port);
        return true;
    }

    std::string Where() const override { return "127.0.0.1:" + std::to_string(m_port); }

    void Wait(int ms, bool writing) override {
        pollfd wait[2] = {{m_listener, POLLIN, 0},
                          {m_host, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0}};
        // A host with something to read (perhaps its end) is read first: one
        // that went away makes room for the next.
        if (poll(wait, m_host >= 0 ? 2 : 1, ms) > 0 && (wait[0].revents & POLLIN) != 0 &&
            (m_host < 0 || (wait[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0)) {
            Accept();
        }
    }

    bool Read(std::string& into, size_t max) override {
        if (m_host < 0) {
            return true;
        }
        char buffer[4096];
        const ssize_t n = recv(m_host, buffer, max < sizeof buffer ? max : sizeof buffer, 0);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return true;
        }
        DropHost();  // gone, cleanly or not
        return false;
    }

    long Write(const char* data, size_t size) override {
        if (m_host < 0) {
            return -1;
        }
        const ssize_t n = send(m_host, data, size, MSG_NOSIGNAL);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno == EAGAIN || errno == EINTR) {
            return 0;
        }
        DropHost();
        return -1;
    }

    bool HasHost() const override { return m_host >= 0; }

    bool HangUp(std::string&) override {
        DropHost();
        return true;
    }

    bool PoweredByLink() const override { return false; }

private:
    // One host at a time, as the adapter serves one: a second is closed at once.
    void Accept() {
        for (;;) {
            const int fd = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                return;
            }
            if (m_host >= 0) {
                close(fd);
                continue;
            }
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m_host = fd;
        }
    }

    void DropHost() {
        if (m_host >= 0) {
            close(m_host);
            m_host = -1;
        }
    }

    int m_listener = -1;
    int m_host = -1;
    unsigned m_port = 0;
};

}  // namespace

std::unique_ptr<HostLink> OpenPtyLink(const std::string& alias, std::string& error) {
    std::unique_ptr<PtyLink> link(new PtyLink(alias));
    if (!link->Open(error)) {
        return nullptr;
    }
    return link;
}

std::unique_ptr<HostLink> OpenTcpLink(unsigned port, std::string& error) {
    std::unique_ptr<TcpLink> link(new TcpLink);
    if (!link->Open(port, error)) {
        return nullptr;
    }
    return link;
}

}  // namespace zsim
