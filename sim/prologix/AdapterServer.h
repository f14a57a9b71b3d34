// The simulated adapter with the demonstration bench's GPIB instruments behind
// it, served to a host on a pseudo-terminal or a TCP port on 127.0.0.1, as a
// GPIB-USB or GPIB-ETHERNET controller is. The server is a boundary even on
// loopback: one host at a time (another is closed at once), bounded buffers
// both ways (a host that sends and never reads is held off, as the adapter
// holds the bus), and a host that vanishes or trickles leaves it serving.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../SimApi.h"
#include "SimulatedAdapter.h"

namespace zsim {

class ZSIM_API AdapterServer {
public:
    struct Options {
        bool tcp = true;
        unsigned port = 0;  // TCP; 0 picks a free one
        // Pseudo-terminal: a symbolic link that follows the device across
        // hang-ups; none when empty.
        std::string alias;
        AdapterSettings saved;  // the power-up state
        std::string stale;      // bytes waiting for the host at power-up
        // The bench's GPIB rows to put on the bus ("DEV5"); empty: every one.
        std::vector<std::string> addresses;
    };

    AdapterServer();
    ~AdapterServer();
    AdapterServer(const AdapterServer&) = delete;
    AdapterServer& operator=(const AdapterServer&) = delete;

    // Serves in a thread of its own until Stop(); false with `error`.
    bool Start(const Options& options, std::string& error);
    // Serves in the caller's thread until `stop` returns true; `ready` gets
    // Where() once the host can connect. False with `error` when it cannot.
    bool Serve(const Options& options, const std::function<void(const std::string&)>& ready,
               const std::function<bool()>& stop, std::string& error);
    void Stop();

    // What ZVDS_PROLOGIX takes: a device path, "127.0.0.1:port".
    std::string Where() const;

    // For tests: the link goes down after `bytes` more bytes to the host (0:
    // now) and comes back at once (a USB adapter also loses its power, and
    // starts again from what it saved).
    void HangUpAfter(size_t bytes);
    // The same in the middle of the next reply longer than `bytes` (a
    // waveform block, where text replies are short).
    void HangUpInReplyLongerThan(size_t bytes);
    // Runs `fn` on the adapter between the server's steps.
    void WithAdapter(const std::function<void(SimulatedAdapter&)>& fn);

private:
    struct State;
    std::unique_ptr<State> m;
};

}  // namespace zsim

// For programs that load the simulator at run time (zvds serve --prologix):
// serves on "pty" or "tcp" (`port`, 0 for a free one) until `stop(context)`
// returns nonzero; `ready(where, context)` once it serves. 0 after serving;
// otherwise nonzero with the reason in `error` (cut to `errorSize`).
extern "C" ZSIM_API int zsim_ServeAdapter(const char* on, unsigned port,
                                          void (*ready)(const char* where, void* context),
                                          int (*stop)(void* context), void* context, char* error,
                                          size_t errorSize);
