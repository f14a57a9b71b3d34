#include "AdapterServer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "../DemoBench.h"
#include "HostLink.h"

namespace zsim {

namespace {

// From the host, taken while the adapter has less than this to work on:
// more than its longest line, so that an overlong line is always seen whole
// (and dropped) rather than waited for.
constexpr size_t kInputHold = size_t(2) << 20;
// Packets queued for the host at most; the adapter holds the rest.
constexpr size_t kOutputQueue = 65536;
constexpr size_t kNoHangUp = static_cast<size_t>(-1);

// The bench's GPIB instruments at their addresses.
void PutBench(SimulatedAdapter& adapter, const std::vector<std::string>& addresses) {
    for (const DemoRow& row : DemoRows()) {
        if (row.serial || (!addresses.empty() && std::find(addresses.begin(), addresses.end(),
                                                           row.address) == addresses.end())) {
            continue;
        }
        const size_t digits = row.address.find_first_of("0123456789");
        if (digits != std::string::npos) {
            adapter.Attach(atoi(row.address.c_str() + digits), MakeDemoInstrument(row.address));
        }
    }
}

}  // namespace

struct AdapterServer::State {
    std::mutex mutex;  // the adapter and the fields below
    std::unique_ptr<SimulatedAdapter> adapter;
    std::string where;
    size_t hangUpAfter = kNoHangUp;
    size_t hangUpInReplyLongerThan = 0;  // 0: none
    std::atomic<bool> stopping{false};
    std::thread thread;
};

AdapterServer::AdapterServer() : m(new State) {}

AdapterServer::~AdapterServer() {
    Stop();
}

std::string AdapterServer::Where() const {
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->where;
}

void AdapterServer::HangUpAfter(size_t bytes) {
    std::lock_guard<std::mutex> lock(m->mutex);
    m->hangUpAfter = bytes;
}

void AdapterServer::HangUpInReplyLongerThan(size_t bytes) {
    std::lock_guard<std::mutex> lock(m->mutex);
    m->hangUpInReplyLongerThan = bytes;
}

void AdapterServer::WithAdapter(const std::function<void(SimulatedAdapter&)>& fn) {
    std::lock_guard<std::mutex> lock(m->mutex);
    if (m->adapter) {
        fn(*m->adapter);
    }
}

bool AdapterServer::Start(const Options& options, std::string& error) {
    Stop();
    m->stopping = false;
    // The thread says how its start went before the caller goes on; what it
    // shares with the caller outlives either.
    struct Start {
        std::mutex mutex;
        std::condition_variable told;
        bool done = false;
        bool served = false;
        std::string error;
    };
    auto start = std::make_shared<Start>();
    m->thread = std::thread([this, options, start] {
        std::string failure;
        const bool served = Serve(
            options,
            [start](const std::string&) {
                std::lock_guard<std::mutex> lock(start->mutex);
                start->served = start->done = true;
                start->told.notify_all();
            },
            [this] { return m->stopping.load(); }, failure);
        std::lock_guard<std::mutex> lock(start->mutex);
        if (!served && !start->done) {
            start->error = failure;
            start->done = true;
            start->told.notify_all();
        } else if (!served) {
            // Stopped while a host may still count on it: said, not dropped.
            std::fprintf(stderr, "zsim: the simulated adapter stopped serving: %s\n",
                         failure.c_str());
        }
    });
    std::unique_lock<std::mutex> lock(start->mutex);
    start->told.wait(lock, [&] { return start->done; });
    if (!start->served) {
        error = start->error;
        lock.unlock();
        m->thread.join();
        return false;
    }
    return true;
}

void AdapterServer::Stop() {
    m->stopping = true;
    if (m->thread.joinable()) {
        m->thread.join();
    }
}

bool AdapterServer::Serve(const Options& options,
                          const std::function<void(const std::string&)>& ready,
                          const std::function<bool()>& stop, std::string& error) {
    std::unique_ptr<HostLink> link =
        options.tcp ? OpenTcpLink(options.port, error) : OpenPtyLink(options.alias, error);
    if (!link) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        m->adapter.reset(new SimulatedAdapter(options.saved, options.stale));
        PutBench(*m->adapter, options.addresses);
        m->where = link->Where();
    }
    ready(link->Where());
    std::deque<std::string> packets;  // for the host, each sent as one write
    size_t queued = 0;
    while (!stop()) {
        std::unique_lock<std::mutex> lock(m->mutex);
        SimulatedAdapter& adapter = *m->adapter;
        const auto now = SimulatedAdapter::Clock::now();
        bool lost = false;
        // From the host, while the adapter can take it.
        while (adapter.PendingInput() < kInputHold) {
            std::string got;
            if (!link->Read(got, 4096)) {
                lost = true;
                break;
            }
            if (got.empty()) {
                break;
            }
            adapter.FromHost(got.data(), got.size(), now);
        }
        if (m->hangUpAfter == 0) {
            lost = true;  // now, with nothing on its way
        }
        // A reply is emitted whole: a long one is waiting now.
        const size_t reply = adapter.PendingOutput();
        if (m->hangUpInReplyLongerThan != 0 && reply > m->hangUpInReplyLongerThan) {
            m->hangUpAfter = queued + reply / 2;
            m->hangUpInReplyLongerThan = 0;
        }
        // To the host, packet by packet, as far as it takes them.
        while (queued < kOutputQueue) {
            std::string packet = adapter.TakePacket(now);
            if (packet.empty()) {
                break;
            }
            queued += packet.size();
            packets.push_back(std::move(packet));
        }
        while (!lost && !packets.empty() && link->HasHost()) {
            std::string& packet = packets.front();
            const size_t room = std::min(packet.size(), m->hangUpAfter);
            const long n = link->Write(packet.data(), room);
            if (n < 0) {
                lost = true;
                break;
            }
            if (m->hangUpAfter != kNoHangUp) {
                m->hangUpAfter -= static_cast<size_t>(n);
                if (m->hangUpAfter == 0) {
                    lost = true;
                    break;
                }
            }
            queued -= static_cast<size_t>(n);
            if (static_cast<size_t>(n) < packet.size()) {
                packet.erase(0, static_cast<size_t>(n));
                break;  // the host takes no more now
            }
            packets.pop_front();
        }
        if (m->hangUpAfter == 0) {
            m->hangUpAfter = kNoHangUp;
            if (!link->HangUp(error)) {
                return false;
            }
            if (link->PoweredByLink()) {
                adapter.PowerUp();  // a USB adapter pulled out loses its power
            }
        }
        if (lost) {
            adapter.LinkLost();
            packets.clear();
            queued = 0;
        }
        const auto next = adapter.NextEvent(now);
        lock.unlock();
        int wait = 50;
        if (next != SimulatedAdapter::Clock::time_point::max()) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
            wait = static_cast<int>(std::max<long long>(0, std::min<long long>(ms, wait)));
        }
        link->Wait(wait, !packets.empty());
    }
    return true;
}

}  // namespace zsim

int zsim_ServeAdapter(const char* on, unsigned port, void (*ready)(const char*, void*),
                      int (*stop)(void*), void* context, char* error, size_t errorSize) {
    zsim::AdapterServer::Options options;
    options.tcp = on == nullptr || strcmp(on, "pty") != 0;
    options.port = port;
    std::string failure;
    zsim::AdapterServer server;
    const bool served = server.Serve(
        options, [&](const std::string& where) { ready(where.c_str(), context); },
        [&] { return stop(context) != 0; }, failure);
    if (!served && error != nullptr && errorSize > 0) {
        const size_t n = std::min(failure.size(), errorSize - 1);
        memcpy(error, failure.data(), n);
        error[n] = '\0';
    }
    return served ? 0 : 1;
}
