// The two loops every transport runs, whatever moves its bytes: a step that
// moves what it can now, and a wait until it may move more.
// A step returns how many bytes it moved, 0 when none can move now, -1 when
// the link is gone; a wait returns Io::Ok when the next step may move bytes
// (or find the link gone), Io::Timeout once the deadline has passed.
#pragma once

#include <cstddef>
#include <string>

#include "Transport.h"

namespace zprologix {

template <class Step, class Wait>
Io SendAll(const char* data, size_t size, Step step, Wait wait) {
    while (size > 0) {
        const long n = step(data, size);
        if (n < 0) {
            return Io::Lost;
        }
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        const Io ready = wait();
        if (ready != Io::Ok) {
            return ready;
        }
    }
    return Io::Ok;
}

// Appends the first bytes to arrive (up to a chunk) to `into`.
template <class Step, class Wait>
Io ReceiveSome(std::string& into, Step step, Wait wait) {
    for (;;) {
        char buffer[65536];
        const long n = step(buffer, sizeof buffer);
        if (n < 0) {
            return Io::Lost;
        }
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            return Io::Ok;
        }
        const Io ready = wait();
        if (ready != Io::Ok) {
            return ready;
        }
    }
}

}  // namespace zprologix
