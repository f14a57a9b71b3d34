/*
 * Runs one reader thread, started in the constructor, that takes captures while running and
 * publishes them under m_mutex for any number of watchers. Run, Stop, Single and Shutdown set
 * flags and wake the reader through m_wake. Changes are announced on m_changed by bumping
 * m_state.serial in Changed, which is always called with the lock held. TakeCapture releases the
 * lock while the instrument is read, and m_reading tells Stop to wait for that read. The last
 * kKept captures stay findable by number, and the rate is measured over the last kRateWindow
 * capture times.
 */
#include "LiveCapture.h"

#include <cstdio>
#include <ctime>

#include "SimulatedBench.h"
#include "Waveform.h"

namespace zvds_tool {

namespace {

// The capture rate is measured over this many captures.
const size_t kRateWindow = 10;

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The milliseconds come from the same time point as the seconds, so the text never mixes two
    // readings of the clock.
    const long millis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[80];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900,
             utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

}  // namespace

// m_scales reads m_setup after the move. That works because m_setup is declared before m_scales;
// the thread starts only once every member is built.
LiveCapture::LiveCapture(Setup setup) : m_setup(std::move(setup)), m_scales(m_setup.scalePlugin) {
    m_thread = std::thread([this] { Loop(); });
}

LiveCapture::~LiveCapture() {
    Shutdown();
}

void LiveCapture::Run() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Changed fires only on a real transition, so a repeated Run does not bump the serial; the
    // reader is notified anyway.
    if (!m_state.running) {
        m_state.running = true;
        Changed();
    }
    m_wake.notify_all();
}

void LiveCapture::Stop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // A pending Single is cancelled as well.
    m_single = false;
    const bool wasRunning = m_state.running;
    m_state.running = false;
    m_wake.notify_all();
    // A read in progress is finished and published first: once the stop is
    // answered, no capture arrives after it.
    m_changed.wait(lock, [&] { return !m_reading || m_shutdown; });
    // The rate and its window are reset only when a run actually stopped, so the next Run measures
    // afresh.
    if (wasRunning) {
        m_state.rate = 0;
        m_times.clear();
        Changed();
    }
}

void LiveCapture::Single() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_single = true;
    m_wake.notify_all();
}

void LiveCapture::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Both condition variables are notified, so the reader leaves its waits and any waiting
        // Stop or WaitForChange returns.
        m_shutdown = true;
        m_wake.notify_all();
        m_changed.notify_all();
    }
    if (m_thread.joinable()) {
        // The join happens outside the lock, because the reader needs the lock to finish
        // TakeCapture.
        m_thread.join();
    }
}

LiveState LiveCapture::State() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

LiveState LiveCapture::WaitForChange(uint64_t seen, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // On timeout the current state is still returned; callers compare its serial with `seen` to
    // tell the cases apart.
    m_changed.wait_for(lock, timeout, [&] { return m_state.serial > seen || m_shutdown; });
    return m_state;
}

std::shared_ptr<const Snapshot> LiveCapture::Find(uint64_t number) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_kept holds at most kKept captures, so an older number returns null.
    for (const auto& capture : m_kept) {
        if (capture->number == number) {
            return capture;
        }
    }
    return nullptr;
}

void LiveCapture::Changed() {
    ++m_state.serial;
    m_changed.notify_all();
}

void LiveCapture::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto next = std::chrono::steady_clock::now();
    while (!m_shutdown) {
        // Single takes priority over a run in progress. It captures at once rather than on the
        // schedule, and leaves the reader stopped.
        if (m_single) {
            m_single = false;
            m_state.running = false;
            TakeCapture(lock);
            continue;
        }
        if (!m_state.running) {
            // next is reset on resume, so the first capture after Run comes at once instead of
            // catching up.
            m_wake.wait(lock, [&] { return m_shutdown || m_single || m_state.running; });
            next = std::chrono::steady_clock::now();
            continue;
        }
        if (std::chrono::steady_clock::now() < next) {
            // Stop, Single or Shutdown cut this wait short; the loop then re-checks the flags
            // instead of capturing.
            m_wake.wait_until(lock, next,
                              [&] { return m_shutdown || m_single || !m_state.running; });
            continue;
        }
        // The schedule advances from the previous target, not from now, so the read time does not
        // stretch the interval. With 0.2 s and a 0.05 s read, captures stay 0.2 s apart.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(m_setup.interval));
        // A reader that fell behind starts a fresh schedule instead of catching up.
        if (next < std::chrono::steady_clock::now()) {
            next = std::chrono::steady_clock::now();
        }
        TakeCapture(lock);
    }
}

void LiveCapture::TakeCapture(std::unique_lock<std::mutex>& lock) {
    // The number is claimed now but kept only if some channel reads, so a capture in which every
    // channel fails reuses it next time.
    const uint64_t number = m_state.captures + 1;
    m_reading = true;
    // The lock is released so that watchers and controls are not held up by the instrument. While
    // unlocked, only this thread uses m_setup and m_scales.
    lock.unlock();
    if (m_setup.moveBench) {
        // Snapshot N shows the bench at step N - 1: the first is the bench as installed.
        zhost::SetBenchStep(static_cast<uint32_t>(number - 1));
    }
    auto capture = std::make_shared<Snapshot>();
    capture->number = number;
    capture->time = UtcNow();
    // Every channel is tried: one that fails does not hide the others.
    bool anyRead = false;
    std::string error;
    for (const zhost::ChannelInfo& channel : m_setup.channels) {
        Waveform waveform;
        const int32_t result = ReadChannel(*m_setup.plugin, m_setup.handle, channel, waveform,
                                           m_scales.TellsScale() ? &m_scales : nullptr);
        std::string message;
        if (result == 0) {
            anyRead = true;
        } else {
            waveform.samples.clear();
            message = m_setup.plugin->Message(result, m_setup.address);
            error += (error.empty() ? "" : "; ") + ("reading " + channel.name + ": " + message);
        }
        capture->waveforms.push_back(std::move(waveform));
        capture->errors.push_back(std::move(message));
    }
    // onFailure runs without the lock held.
    if (!error.empty() && m_setup.onFailure) {
        m_setup.onFailure(error);
    }
    lock.lock();
    m_reading = false;
    // A capture in which no channel was read is not published: captures, latest and m_kept stay as
    // they were, while failures and error still change.
    if (anyRead) {
        m_state.captures = number;
        m_state.latest = capture;
        m_kept.push_back(capture);
        if (m_kept.size() > kKept) {
            m_kept.pop_front();
        }
        m_times.push_back(std::chrono::steady_clock::now());
        if (m_times.size() > kRateWindow) {
            m_times.pop_front();
        }
        const double span = std::chrono::duration<double>(m_times.back() - m_times.front()).count();
        // The rate uses the oldest and newest of up to ten times. Ten times spanning 1.8 s give 9
        // / 1.8 = 5 per second; a single time gives 0.
        m_state.rate = m_times.size() > 1 && span > 0 ? (m_times.size() - 1) / span : 0;
    }
    if (!error.empty()) {
        ++m_state.failures;
    }
    // error is set after every capture, so a fully good read clears the previous failures.
    m_state.error = error;
    Changed();
}

}  // namespace zvds_tool
