// The connection to the adapter, its set-up and its own commands.
#include <algorithm>
#include <chrono>

#include "Adapter.h"
#include "HostLine.h"

namespace zprologix {

namespace {

using std::chrono::milliseconds;

// The known state, whatever a previous program saved in the adapter. First a
// line end, which ends whatever half line a previous program left behind.
// ++savecfg 0 first: the changes that follow (and every ++addr later) are not
// written to the adapter's EEPROM, which wears with each write, and what the
// user saved stays saved.
const char kSetUp[] =
    "\n"
    "++savecfg 0\n"      // do not save the settings that follow
    "++mode 1\n"         // controller in charge of the bus
    "++auto 0\n"         // read only when asked (++read)
    "++eoi 1\n"          // EOI with the last byte of a message
    "++eos 3\n"          // append nothing to a message
    "++eot_enable 1\n";  // after EOI, send the end byte to the host ...

std::string Digits(int value) {
    return std::to_string(value);
}

// Whether `text` ends with `answer` as an answer line ("1234\r\n", "1234\n").
bool EndsWithAnswer(const std::string& text, const std::string& answer) {
    size_t end = text.size();
    if (end == 0 || text[end - 1] != '\n') {
        return false;
    }
    --end;
    if (end > 0 && text[end - 1] == '\r') {
        --end;
    }
    return end >= answer.size() && text.compare(end - answer.size(), answer.size(), answer) == 0;
}

}  // namespace

Adapter::Adapter(Location location, Timing timing)
    : m_location(std::move(location)),
      m_timing(timing),
      m_fenceSeed(static_cast<uint32_t>(Clock::now().time_since_epoch().count())) {}

Adapter::~Adapter() = default;

void Adapter::Disconnect() {
    m_transport.reset();
    m_arrived.clear();
    m_replies.clear();
    m_talker = -1;
    m_address = -1;
    m_readTimeoutMs = 0;
    m_version.clear();
}

ViStatus Adapter::Lost(const char* during) {
    Disconnect();
    m_error = "the connection to the adapter at " + m_location.Text() + " was lost " + during;
    return VI_ERROR_CONN_LOST;
}

ViStatus Adapter::Connect() {
    if (Connected()) {
        return VI_SUCCESS;
    }
    std::string error;
    OpenFailure failure = OpenFailure::None;
    const auto start = Clock::now();
    if (m_location.kind == Location::Kind::Serial) {
        m_transport = OpenSerial(m_location.device, error, failure);
    } else {
        m_transport = OpenTcp(m_location.host, m_location.port,
                              start + milliseconds(m_timing.connectAgainMs), error, failure);
    }
    if (!m_transport) {
        m_error = error;
        return failure == OpenFailure::Busy ? VI_ERROR_RSRC_BUSY : VI_ERROR_RSRC_NFOUND;
    }
    // Bytes a previous program left waiting (an adapter left in auto mode
    // answered every message) are thrown away: here, and up to the fence.
    m_transport->DiscardInput();
    const std::string setUp = kSetUp + CommandLine("eot_char " + Digits(kEndByte));
    ViStatus status = Send(setUp, Clock::now() + milliseconds(m_timing.answerMs));
    if (status >= VI_SUCCESS) {
        status = Fence(Clock::now() + milliseconds(m_timing.connectMs));
    }
    if (status == VI_ERROR_TMO && Connected()) {
        // Once more: an adapter that restarts when its port opens (an Arduino)
        // lost what came during its start.
        status = Send(setUp, Clock::now() + milliseconds(m_timing.answerMs));
        if (status >= VI_SUCCESS) {
            status = Fence(Clock::now() + milliseconds(m_timing.connectAgainMs));
        }
    }
    std::string version;
    if (status >= VI_SUCCESS) {
        status = Send(CommandLine("ver"), Clock::now() + milliseconds(m_timing.answerMs));
    }
    if (status >= VI_SUCCESS) {
        status = AnswerLine(version, Clock::now() + milliseconds(m_timing.answerMs));
    }
    if (status < VI_SUCCESS) {
        const bool lost = !Connected();
        Disconnect();
        if (!lost) {
            m_error = "nothing at " + m_location.Text() +
                      " answers as a Prologix-compatible adapter (no answer to ++read_tmo_ms, "
                      "++eot_char or ++ver)";
        } else if (m_location.kind == Location::Kind::Tcp) {
            m_error = "the adapter at " + m_location.Text() +
                      " closed the connection at once: it serves one program at a time (is "
                      "another using it?)";
        }
        return VI_ERROR_RSRC_NFOUND;
    }
    m_version = version;
    m_error.clear();
    return VI_SUCCESS;
}

ViStatus Adapter::Send(const std::string& text, Clock::time_point deadline) {
    const Io io = m_transport->Send(text.data(), text.size(), deadline);
    if (io == Io::Lost) {
        return Lost("while sending to it");
    }
    if (io == Io::Timeout) {
        // Half a line may have gone out: start again from a known state.
        Disconnect();
        m_error = "the adapter at " + m_location.Text() + " takes no more bytes";
        return VI_ERROR_TMO;
    }
    return VI_SUCCESS;
}

ViStatus Adapter::Pull(Clock::time_point deadline) {
    const size_t before = m_arrived.size();
    const Io io = m_transport->Receive(m_arrived, deadline);
    if (io == Io::Lost) {
        return Lost("while reading from it");
    }
    if (io == Io::Timeout || m_arrived.size() == before) {
        return VI_ERROR_TMO;
    }
    m_arrivedAt = Clock::now();
    return VI_SUCCESS;
}

ViStatus Adapter::AnswerLine(std::string& line, Clock::time_point deadline) {
    for (;;) {
        const size_t end = m_arrived.find('\n');
        if (end != std::string::npos) {
            line = m_arrived.substr(0, end);
            m_arrived.erase(0, end + 1);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) {
                line.pop_back();
            }
            // A stray NUL or CR before an answer is no answer of its own.
            line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
            if (!line.empty()) {
                return VI_SUCCESS;
            }
            continue;
        }
        const ViStatus status = Pull(deadline);
        if (status < VI_SUCCESS) {
            return status;
        }
    }
}

ViStatus Adapter::DiscardStale() {
    m_transport->DiscardInput();
    m_arrived.clear();
    // What came through already: the system's buffer is not all of it (TCP).
    ViStatus status;
    while ((status = Pull(Clock::now())) == VI_SUCCESS) {
        m_arrived.clear();
    }
    return status == VI_ERROR_TMO ? VI_SUCCESS : status;
}

ViStatus Adapter::Fence(Clock::time_point deadline) {
    // A time-out the adapter had not been given before: its answer cannot be
    // in what was on its way already. Then the end byte, which comes once more.
    m_fenceSeed = m_fenceSeed * 1103515245u + 12345u;
    int value = 1000 + static_cast<int>((m_fenceSeed >> 8) % 2000);
    if (value == m_readTimeoutMs) {
        value = value == 2999 ? 1000 : value + 1;
    }
    const std::string text = "++read_tmo_ms " + Digits(value) +
                             "\n"
                             "++read_tmo_ms\n"
                             "++eot_char\n";
    ViStatus status = Send(text, deadline);
    if (status < VI_SUCCESS) {
        return status;
    }
    m_readTimeoutMs = value;
    const std::string first = Digits(value);
    const std::string second = Digits(kEndByte);
    for (;;) {
        if (EndsWithAnswer(m_arrived, second)) {
            // The line before it must be the time-out's answer.
            std::string head = m_arrived;
            size_t end = head.size() - 1;
            if (end > 0 && head[end - 1] == '\r') {
                --end;
            }
            head.resize(end - second.size());
            if (EndsWithAnswer(head, first)) {
                m_arrived.clear();
                return VI_SUCCESS;
            }
        }
        // Keep only what could still hold the answer: a stream of stale
        // bytes must not grow without bound.
        if (m_arrived.size() > 4096) {
            m_arrived.erase(0, m_arrived.size() - 64);
        }
        status = Pull(deadline);
        if (status < VI_SUCCESS) {
            return status;
        }
    }
}

std::string Adapter::Addressing(int address, Clock::time_point deadline) {
    std::string commands;
    if (m_address != address) {
        commands += CommandLine("addr " + Digits(address));
        m_address = address;
    }
    // The adapter waits this long for each byte; a read that must end sooner
    // tells it so (and one that may wait longer asks again).
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    const int wanted =
        static_cast<int>(std::max<long long>(1, std::min<long long>(left, m_timing.adapterReadMs)));
    if (m_readTimeoutMs <= m_timing.pollMs || m_readTimeoutMs > wanted) {
        commands += CommandLine("read_tmo_ms " + Digits(wanted));
        m_readTimeoutMs = wanted;
    }
    return commands;
}

ViStatus Adapter::Poll(int address, bool& present) {
    present = false;
    ViStatus status = Connect();
    if (status < VI_SUCCESS) {
        return status;
    }
    const auto deadline = Clock::now() + milliseconds(m_timing.pollMs + 2 * m_timing.answerMs);
    status = Settle(true, deadline);
    if (status < VI_SUCCESS) {
        return status;
    }
    status = DiscardStale();
    if (status < VI_SUCCESS) {
        return status;
    }
    std::string commands;
    if (m_readTimeoutMs != m_timing.pollMs) {
        commands += CommandLine("read_tmo_ms " + Digits(m_timing.pollMs));
        m_readTimeoutMs = m_timing.pollMs;
    }
    // An address where nothing answers gets no answer at all: the version
    // that follows tells that the poll is over, without a wait of our own.
    commands += CommandLine("spoll " + Digits(address)) + CommandLine("ver");
    status = Send(commands, deadline);
    std::string line;
    if (status >= VI_SUCCESS) {
        status = AnswerLine(line, deadline);
    }
    if (status >= VI_SUCCESS && line != m_version) {
        present = !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
        status = AnswerLine(line, deadline);  // the version after the status byte
    }
    if (status == VI_ERROR_TMO) {
        Disconnect();
        m_error = "the adapter at " + m_location.Text() + " stopped answering";
    }
    return status;
}

}  // namespace zprologix
