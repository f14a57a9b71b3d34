// An instrument's reply as it arrives through the adapter: asked for, taken
// apart as bytes come, handed to reads, and ended before the adapter is given
// anything else.
#include <algorithm>
#include <cstring>

#include "Adapter.h"
#include "HostLine.h"

namespace zprologix {

namespace {

using std::chrono::milliseconds;

// What is kept of one address's reply that nobody reads; an instrument that
// talks without end must not take the process's memory.
constexpr size_t kUnreadLimit = size_t(64) << 20;

}  // namespace

ViStatus Adapter::Write(int address, const uint8_t* data, size_t size, Clock::time_point deadline) {
    ViStatus status = Connect();
    if (status < VI_SUCCESS) {
        return status;
    }
    // The instrument drops a reply it had not sent when a new message comes
    // (IEEE 488.2); its rest here goes with it. Another's stays for its reads.
    status = Settle(m_talker != address, deadline);
    if (status < VI_SUCCESS) {
        return status;
    }
    m_replies.erase(address);
    if (size == 0) {
        return VI_SUCCESS;  // a message needs a byte to carry EOI
    }
    status = DiscardStale();
    if (status < VI_SUCCESS) {
        return status;
    }
    std::string out;
    if (m_address != address) {
        out = CommandLine("addr " + std::to_string(address));
        m_address = address;
    }
    out += MessageLine(data, size);
    return Send(out, deadline);
}

ViStatus Adapter::Ask(int address, Clock::time_point deadline) {
    ViStatus status = Settle(true, deadline);
    if (status < VI_SUCCESS) {
        return status;
    }
    status = DiscardStale();
    if (status >= VI_SUCCESS) {
        status = Send(Addressing(address, deadline) + CommandLine("read eoi"), deadline);
    }
    if (status < VI_SUCCESS) {
        return status;
    }
    m_talker = address;
    m_lastHeard = Clock::now();
    m_replies[address];  // a reply from now on, if not one already
    return VI_SUCCESS;
}

bool Adapter::Deliver(Reply& reply, uint8_t* buffer, size_t count, size_t& received,
                      const ReadRules& rules, ViStatus& status) {
    size_t n = std::min(count - received, reply.bytes.size() - reply.taken);
    const char* from = reply.bytes.data() + reply.taken;
    bool atTermChar = false;
    if (rules.termCharEnabled && n > 0) {
        if (const void* at = memchr(from, rules.termChar, n)) {
            n = static_cast<size_t>(static_cast<const char*>(at) - from) + 1;
            atTermChar = true;
        }
    }
    memcpy(buffer + received, from, n);
    received += n;
    reply.taken += n;
    if (reply.Drained()) {
        reply.bytes.clear();
        reply.taken = 0;
    }
    const bool ended = reply.complete && reply.Drained();
    if (atTermChar) {
        status = VI_SUCCESS_TERM_CHAR;
    } else if (ended) {
        status = VI_SUCCESS;  // END came with the last byte given
    } else if (received == count) {
        status = VI_SUCCESS_MAX_CNT;  // the rest stays for the next read
    } else {
        return false;
    }
    return true;
}

void Adapter::TakeApart() {
    auto found = m_replies.find(m_talker);
    if (m_talker < 0 || found == m_replies.end()) {
        m_arrived.clear();  // nothing was asked for: stale
        return;
    }
    Reply& reply = found->second;
    m_lastHeard = m_arrivedAt;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m_arrived.data());
    const size_t size = m_arrived.size();
    size_t i = 0;
    size_t dataFrom = 0;  // the run of data bytes not yet copied
    for (; i < size; ++i) {
        const MessageEnd::Verdict verdict = reply.end.Take(bytes[i], i + 1 < size);
        if (verdict == MessageEnd::Verdict::Data) {
            continue;
        }
        reply.bytes.append(m_arrived, dataFrom, i - dataFrom);
        if (verdict == MessageEnd::Verdict::End) {
            reply.complete = true;
            m_talker = -1;  // the adapter's read is over
            m_arrived.clear();
            return;
        }
        m_arrived.erase(0, i);  // Unsure: the end byte waits for what follows
        return;
    }
    reply.bytes.append(m_arrived, dataFrom, size - dataFrom);
    m_arrived.clear();
}

ViStatus Adapter::Await(Clock::time_point deadline) {
    Clock::time_point wake = deadline;
    // An end byte that only quiet can confirm.
    const bool unsure = !m_arrived.empty();
    const Clock::time_point gapOver = m_arrivedAt + milliseconds(m_timing.quietGapMs);
    // The adapter's read is surely over this long after its last byte.
    const Clock::time_point idle =
        m_lastHeard + milliseconds(m_readTimeoutMs + m_timing.idleMarginMs);
    wake = std::min(wake, unsure ? gapOver : idle);
    const ViStatus status = Pull(wake);
    if (status == VI_SUCCESS) {
        TakeApart();
        auto found = m_replies.find(m_talker);
        if (found != m_replies.end() && found->second.bytes.size() > kUnreadLimit) {
            Disconnect();
            m_error = "an instrument sent a reply larger than 64 MiB";
            return VI_ERROR_IO;
        }
        return VI_SUCCESS;
    }
    if (status != VI_ERROR_TMO) {
        return status;
    }
    const auto now = Clock::now();
    if (unsure && now >= gapOver) {
        m_replies[m_talker].end.Conclude();
        m_replies[m_talker].complete = true;
        m_arrived.clear();
        m_talker = -1;
        return VI_SUCCESS;
    }
    if (!unsure && now >= idle) {
        m_talker = -1;  // the adapter gave up (no END): a read asks again
        return VI_SUCCESS;
    }
    return now >= deadline ? VI_ERROR_TMO : VI_SUCCESS;
}

ViStatus Adapter::Settle(bool keep, Clock::time_point deadline) {
    if (m_talker < 0) {
        return VI_SUCCESS;
    }
    if (!keep) {
        // Its rest is to be thrown away: what the adapter still sends ends
        // where the fence's answer comes.
        const ViStatus status = Fence(deadline);
        if (status >= VI_SUCCESS) {
            m_replies.erase(m_talker);
            m_talker = -1;
        }
        return status;
    }
    while (m_talker >= 0) {
        const ViStatus status = Await(deadline);
        if (status < VI_SUCCESS) {
            return status;
        }
    }
    return VI_SUCCESS;
}

ViStatus Adapter::Read(int address, uint8_t* buffer, size_t count, size_t& received,
                       const ReadRules& rules, Clock::time_point deadline) {
    received = 0;
    ViStatus status = Connect();
    if (status < VI_SUCCESS) {
        return status;
    }
    if (count == 0) {
        return VI_SUCCESS_MAX_CNT;
    }
    if (m_replies.find(address) == m_replies.end()) {
        status = Ask(address, deadline);
        if (status < VI_SUCCESS) {
            return status;
        }
    }
    for (;;) {
        Reply& reply = m_replies[address];
        if (Deliver(reply, buffer, count, received, rules, status)) {
            if (reply.complete && reply.Drained()) {
                m_replies.erase(address);
            }
            return status;
        }
        if (m_talker != address) {
            // The adapter stopped reading before END (its own time-out, or
            // the instrument had nothing yet): ask again while time is left.
            if (Clock::now() >= deadline) {
                return VI_ERROR_TMO;
            }
            status = Ask(address, deadline);
        } else {
            status = Await(deadline);
        }
        if (status < VI_SUCCESS) {
            return status;
        }
    }
}

ViStatus Adapter::Discard(int address, Clock::time_point deadline) {
    if (!Connected()) {
        return VI_SUCCESS;
    }
    const ViStatus status = Settle(m_talker != address, deadline);
    m_replies.erase(address);
    return status;
}

}  // namespace zprologix
