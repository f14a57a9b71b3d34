// Waiting for a descriptor until a deadline, for the POSIX transports.
#pragma once

#include <errno.h>
#include <poll.h>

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

}  // namespace zprologix
