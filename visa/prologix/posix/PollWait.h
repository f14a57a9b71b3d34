// Waiting for a descriptor until a deadline, and what a read or write did,
// for the POSIX transports.
#pragma once

#include <errno.h>
#include <poll.h>
#include <sys/types.h>

#include "../Transport.h"

namespace zprologix {

// Ok when `events` (POLLIN or POLLOUT) can be done now, or when the
// descriptor reports a hang-up or an error, which the next read or write
// then tells; Timeout once `deadline` has passed.
inline Io WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd wait = {fd, events, 0};
        // Rounded up, so that a wait never ends just before its deadline; a
        // minute at most at a time (a deadline may be "never").
        const int n = poll(&wait, 1,
                           left <= 0      ? 0
                           : left > 60000 ? 60000
                                          : static_cast<int>(left) + 1);
        if (n > 0) {
            if ((wait.revents & POLLNVAL) != 0) {
                return Io::Lost;
            }
            if (events == POLLOUT && (wait.revents & (POLLERR | POLLHUP)) != 0) {
                return Io::Lost;
            }
            return Io::Ok;
        }
        if (n < 0 && errno != EINTR) {
            return Io::Lost;
        }
        if (n == 0 && Clock::now() >= deadline) {
            return Io::Timeout;
        }
    }
}

// A read or write's result as a stream loop's step takes it: the bytes moved,
// 0 when none can move now, -1 when the link is gone (an error, or with
// `endIsLoss` the end of the stream).
inline long Moved(ssize_t n, bool endIsLoss) {
    if (n > 0) {
        return static_cast<long>(n);
    }
    if (n == 0) {
        return endIsLoss ? -1 : 0;
    }
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

}  // namespace zprologix
