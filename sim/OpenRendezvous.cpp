#include "OpenRendezvous.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Control.h"

namespace zsim {

namespace {

// Apart from the simulator's lock, which a waiting caller must not hold.
struct Rendezvous {
    std::mutex mutex;
    std::condition_variable met;
    int expected = 0;  // callers still to hold; 0: none held
    int arrived = 0;
    int generation = 0;
};

Rendezvous& R() {
    static Rendezvous* rendezvous = new Rendezvous;  // outlives every static user
    return *rendezvous;
}

}  // namespace

void MeetOtherOpeners() {
    Rendezvous& r = R();
    std::unique_lock<std::mutex> lock(r.mutex);
    if (r.expected == 0) {
        return;
    }
    const int generation = r.generation;
    if (++r.arrived == r.expected) {
        r.expected = 0;
        ++r.generation;
        r.met.notify_all();
        return;
    }
    // Only a test that gets fewer callers than it asked for ever waits this long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    if (!r.met.wait_until(lock, deadline, [&] { return r.generation != generation; })) {
        r.expected = 0;  // give up the meeting: let everyone through
        ++r.generation;
        r.met.notify_all();
    }
}

void HoldDefaultRMOpens(int callers) {
    Rendezvous& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.expected = callers > 1 ? callers : 0;
    r.arrived = 0;
}

int HeldDefaultRMOpens() {
    Rendezvous& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.arrived;
}

}  // namespace zsim
