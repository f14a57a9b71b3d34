// The reader of zvds view: one thread owns the instrument session and reads
// the chosen channels every interval while running; any number of watchers
// wait for what it takes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PluginLibrary.h"
#include "ScaleReader.h"
#include "Waveform.h"

namespace zvds_tool {

// One set of waveforms read together. A channel that failed keeps its place
// with no samples and the plug-in's message in `errors`.
struct Snapshot {
    uint64_t number = 0;  // 1 for the first capture in which a channel was read
    std::string time;     // UTC, ISO 8601 with milliseconds
    std::vector<Waveform> waveforms;
    std::vector<std::string> errors;  // one per trace, "" when read
};

// What a watcher sees: the reader's state, changed by every capture, failure,
// run or stop. `serial` grows with every change.
struct LiveState {
    uint64_t serial = 0;
    bool running = false;
    uint64_t captures = 0;
    uint64_t failures = 0;  // reads in which a channel failed
    double rate = 0;        // captures per second, over the last few
    std::string error;      // the last read's failures; empty when every channel was read
    std::shared_ptr<const Snapshot> latest;
};

class LiveCapture {
public:
    // The captures kept: enough for a page that saves what it shows while the
    // reader goes on.
    static constexpr size_t kKept = 16;

    struct Setup {
        const zhost::PluginLibrary* plugin = nullptr;
        int32_t handle = 0;
        std::string address;
        std::vector<zhost::ChannelInfo> channels;
        double interval = 0.2;
        bool moveBench = false;  // the simulated bench: its signals move per capture
        // The short name of a plug-in whose instrument tells its scale: asked
        // after each read (Waveform::volts); empty: codes only.
        std::string scalePlugin;
        // Called on the reader's thread with the failures of each read in which a channel failed.
        std::function<void(const std::string&)> onFailure;
    };

    explicit LiveCapture(Setup setup);
    ~LiveCapture();  // stops the reader; the session stays the caller's
    LiveCapture(const LiveCapture&) = delete;
    LiveCapture& operator=(const LiveCapture&) = delete;

    void Run();
    // Stops reading; a capture being read is finished and published first,
    // so that none arrives after the stop is answered.
    void Stop();
    // One capture now, then stopped.
    void Single();
    // Ends the reader thread; no capture is taken afterwards.
    void Shutdown();

    LiveState State() const;
    // Waits until the state's serial passes `seen` or `timeout` passes; the state then.
    LiveState WaitForChange(uint64_t seen, std::chrono::milliseconds timeout) const;
    // A capture still kept (the last few), or null.
    std::shared_ptr<const Snapshot> Find(uint64_t number) const;

    const Setup& Settings() const { return m_setup; }

private:
    void Loop();
    void TakeCapture(std::unique_lock<std::mutex>& lock);
    void Changed();

    const Setup m_setup;
    ScaleReader m_scales;  // used by the reader thread only
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;  // watchers
    std::condition_variable m_wake;             // the reader
    LiveState m_state;
    bool m_reading = false;  // a capture is being read, outside the lock
    bool m_single = false;
    bool m_shutdown = false;
    std::deque<std::shared_ptr<const Snapshot>> m_kept;
    std::deque<std::chrono::steady_clock::time_point> m_times;
    std::thread m_thread;
};

}  // namespace zvds_tool
