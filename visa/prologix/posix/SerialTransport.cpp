// A serial adapter through termios, locked with flock so that a second
// program (another zvds, a host) is refused instead of taking half the replies.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "../StreamLoops.h"
#include "../Transport.h"
#include "PollWait.h"

namespace zprologix {

namespace {

// Owns the descriptor. Closing it in the destructor also drops the flock, and copying is deleted
// so no two objects close the same descriptor.
class SerialTransport : public Transport {
public:
    explicit SerialTransport(int fd) : m_fd(fd) {}
    ~SerialTransport() override { close(m_fd); }
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    Io Send(const char* data, size_t size, Clock::time_point deadline) override {
        // A write that moves 0 bytes or fails with EAGAIN counts as "none now", so the loop waits
        // for POLLOUT.
        return SendAll(
            data, size,
            [this](const char* from, size_t n) { return Moved(write(m_fd, from, n), false); },
            [&] { return WaitFor(m_fd, POLLOUT, deadline); });
    }

    Io Receive(std::string& into, Clock::time_point deadline) override {
        // A raw terminal reads 0 bytes when none are waiting; a device that
        // went away reads nothing more after its hang-up, or fails.
        bool hungUp = false;
        return ReceiveSome(
            into,
            [&](char* to, size_t n) {
                const long moved = Moved(read(m_fd, to, n), false);
                // With VMIN and VTIME at 0, a read of 0 bytes just means no data yet, unless the
                // last wait saw a hang-up or an error, in which case it is loss.
                return moved == 0 && hungUp ? -1 : moved;
            },
            [&] {
                const Io ready = WaitFor(m_fd, POLLIN, deadline);
                pollfd state = {m_fd, POLLIN, 0};
                // WaitFor returns Ok for a hang-up on POLLIN without saying so, so a zero-timeout
                // poll checks POLLHUP and POLLERR separately.
                hungUp = poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR)) != 0;
                return ready;
            });
    }

    // Drops received bytes that were not read yet. Output is left alone.
    void DiscardInput() override { tcflush(m_fd, TCIFLUSH); }

private:
    int m_fd;
};

bool MakeRaw(int fd) {
    termios mode = {};
    if (tcgetattr(fd, &mode) != 0) {
        return false;
    }
    cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    // Turns off hardware flow control and the second stop bit.
    mode.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB);
    // With software flow control off, XON and XOFF bytes pass through as data.
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // Reads return at once, and all waiting is done by poll.
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    cfsetispeed(&mode, B115200);
    cfsetospeed(&mode, B115200);
    return tcsetattr(fd, TCSANOW, &mode) == 0;
}

}  // namespace

std::unique_ptr<Transport> OpenSerial(const std::string& device, std::string& error,
                                      OpenFailure& failure) {
    // O_NONBLOCK keeps open from waiting for carrier and makes reads and writes fail with EAGAIN
    // instead of blocking. O_NOCTTY keeps the port from becoming the controlling terminal.
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = errno == ENOENT  ? OpenFailure::Missing
                  : errno == EBUSY ? OpenFailure::Busy
                                   : OpenFailure::Other;
        error = "cannot open " + device + ": " + strerror(errno);
        return nullptr;
    }
    // The lock goes with the process: a program that dies leaves none.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved here because close may change it.
        const int reason = errno;
        close(fd);
        failure = reason == EWOULDBLOCK ? OpenFailure::Busy : OpenFailure::Other;
        error = reason == EWOULDBLOCK
                    ? device + " is in use by another program (another zvds, or the host)"
                    : "cannot lock " + device + ": " + strerror(reason);
        return nullptr;
    }
    // A file that is not a terminal fails tcgetattr here.
    if (!MakeRaw(fd)) {
        const int reason = errno;
        close(fd);
        failure = OpenFailure::Other;
        error = device + " is not a serial device: " + strerror(reason);
        return nullptr;
    }
    failure = OpenFailure::None;
    return std::unique_ptr<Transport>(new SerialTransport(fd));
}

}  // namespace zprologix
