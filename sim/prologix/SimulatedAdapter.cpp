/*
 * Simulates a GPIB adapter between a host and the instruments on its bus. TakeLines cuts the
 * host's bytes into lines, honouring escapes, and marks a line that starts "++" as a command. Run
 * takes the queued lines only while no read time-out is being waited out and less than kOutputHold
 * waits for the host. Commands read or change the settings in a table, or act on the instrument at
 * the current address; any other line goes to that instrument as a message ending with the eos
 * bytes. Replies collect in m_output until TakePacket hands them out.
 */
#include "SimulatedAdapter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../Text.h"

namespace zsim {

namespace {

// A byte after this one is plain data, even CR, LF, ESC or a leading '+'.
constexpr char kEscape = 27;
// While this much waits for the host, the adapter holds the bus (GPIB's
// handshake) and the host's lines wait.
constexpr size_t kOutputHold = 65536;
// A line longer than this is lost, as a real adapter's buffer overflows.
constexpr size_t kLineLimit = size_t(1) << 20;

// A setting as a row: its command, where it is kept, what it takes.
struct Setting {
    const char* name;
    // Command reads and writes this field through m_settings.*field, so one loop serves every row.
    int AdapterSettings::*field;
    // Together with high, an inclusive range; a value outside it leaves the setting unchanged.
    int low;
    int high;
    // When true, a change is accepted only in controller mode (mode 1), but the query is answered
    // in any mode.
    bool controllerOnly;
};

const Setting kSettings[] = {
    {"mode", &AdapterSettings::mode, 0, 1, false},
    {"addr", &AdapterSettings::address, 0, 30, false},
    {"auto", &AdapterSettings::autoRead, 0, 1, true},
    {"eoi", &AdapterSettings::eoi, 0, 1, false},
    {"eos", &AdapterSettings::eos, 0, 3, false},
    {"eot_enable", &AdapterSettings::eotEnable, 0, 1, false},
    {"eot_char", &AdapterSettings::eotChar, 0, 255, false},
    {"read_tmo_ms", &AdapterSettings::readTimeoutMs, 1, 3000, true},
};

// A decimal number and nothing else; false otherwise.
bool Number(const std::string& text, int& value) {
    // Nine digits at most, so atoi cannot overflow an int; a sign or space fails the digit test,
    // so the value is never negative.
    if (text.empty() || text.size() > 9) {
        return false;
    }
    for (char c : text) {
        if (!isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    // Leading zeros are accepted: "007" gives 7.
    value = atoi(text.c_str());
    return true;
}

// Indexed by the eos setting, which the table keeps to 0..3: CR LF, CR, LF, nothing.
const char* const kEos[] = {"\r\n", "\r", "\n", ""};

}  // namespace

// The stale bytes are the first output, so the host reads them before any reply.
SimulatedAdapter::SimulatedAdapter(AdapterSettings saved, std::string stale)
    : m_settings(saved), m_saved(saved), m_output(std::move(stale)) {}

const char* SimulatedAdapter::Version() {
    return "zvds simulated Prologix-compatible GPIB-USB controller version 6.107";
}

// Replaces any instrument at the address but keeps the bytes its listener has already received.
void SimulatedAdapter::Attach(int address, std::shared_ptr<Instrument> instrument) {
    m_bus[address].instrument = std::move(instrument);
}

Instrument* SimulatedAdapter::At(int address) const {
    auto it = m_bus.find(address);
    return it == m_bus.end() ? nullptr : it->second.instrument.get();
}

// Saving is turned back on, and host lines, output, any wait and every listener's partial message
// are dropped; replies the instruments still hold are kept.
void SimulatedAdapter::PowerUp() {
    m_settings = m_saved;
    m_saving = true;
    LinkLost();
    m_busyUntil = Clock::time_point();
    for (auto& entry : m_bus) {
        entry.second.input.clear();
    }
}

// Only the host-facing state is reset; settings and the instruments' outboxes stay as they are.
void SimulatedAdapter::LinkLost() {
    m_lines.clear();
    m_queuedBytes = 0;
    m_partial.clear();
    m_partialRaw = 0;
    m_leadingPlus = 0;
    m_escaped = m_overflow = false;
    m_output.clear();
    m_outputTaken = 0;
}

void SimulatedAdapter::FromHost(const char* data, size_t size, Clock::time_point now) {
    m_bytesFromHost += size;
    TakeLines(data, size);
    Run(now);
}

// Run comes first, so lines freed by the host's reading can add their replies to this packet. The
// buffer is cleared only once all of it is taken; until then m_outputTaken marks the read offset.
std::string SimulatedAdapter::TakePacket(Clock::time_point now) {
    Run(now);
    const size_t n = std::min(kPacket, PendingOutput());
    std::string packet = m_output.substr(m_outputTaken, n);
    m_outputTaken += n;
    m_bytesToHost += n;
    if (m_outputTaken == m_output.size()) {
        m_output.clear();
        m_outputTaken = 0;
    }
    return packet;
}

SimulatedAdapter::Clock::time_point SimulatedAdapter::NextEvent(Clock::time_point now) const {
    // max means there is no timed event, and the server falls back to its own polling interval.
    return m_busyUntil > now ? m_busyUntil : Clock::time_point::max();
}

void SimulatedAdapter::Run(Clock::time_point now) {
    // The line stays queued while the adapter waits or the host has not read enough, and this
    // holds the host off as a busy bus would.
    while (now >= m_busyUntil && PendingOutput() < kOutputHold && !m_lines.empty()) {
        HostLine line = std::move(m_lines.front());
        m_lines.pop_front();
        m_queuedBytes -= line.bytes.size();
        if (line.command) {
            // A command line always begins with the two '+' bytes, so substr(2) leaves the command
            // text. An empty message line, such as the gap between CR and LF, is skipped.
            Command(line.bytes.substr(2), now);
        } else if (!line.bytes.empty()) {
            Message(line.bytes, now);
        }
    }
}

void SimulatedAdapter::TakeLines(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (!m_escaped && (c == '\r' || c == '\n')) {
            if (!m_overflow) {
                m_queuedBytes += m_partial.size();
                // A line whose text passed kLineLimit is not queued at all. Only its two first raw
                // bytes being unescaped '+' make it a command: after ESC + +, m_partialRaw is
                // already 1 when the first '+' comes.
                m_lines.push_back({std::move(m_partial), m_leadingPlus == 2});
            }
            m_partial.clear();
            m_partialRaw = 0;
            m_leadingPlus = 0;
            m_overflow = false;
            continue;
        }
        if (!m_escaped && c == kEscape) {
            m_escaped = true;
            // The escape byte is not stored, but it counts as raw, so a '+' after it cannot start
            // a command.
            ++m_partialRaw;
            continue;
        }
        // Only "++" as a line's first two bytes, unescaped, makes a command.
        if (!m_escaped && c == '+' && m_leadingPlus < 2 &&
            m_partialRaw == static_cast<size_t>(m_leadingPlus)) {
            ++m_leadingPlus;
        }
        m_escaped = false;
        ++m_partialRaw;
        if (!m_overflow) {
            m_partial += c;
        }
        // The rest of an overlong line is discarded up to its line end.
        if (m_partial.size() > kLineLimit) {
            m_partial.clear();
            m_overflow = true;
        }
    }
}

void SimulatedAdapter::Answer(const std::string& text) {
    Emit(text + "\r\n");
}

void SimulatedAdapter::Emit(const std::string& bytes) {
    m_output += bytes;
}

void SimulatedAdapter::Wait(Clock::time_point now) {
    ++m_timeoutsWaited;
    // Models a read that timed out: Run takes no line until readTimeoutMs has passed.
    m_busyUntil = now + std::chrono::milliseconds(m_settings.readTimeoutMs);
}

void SimulatedAdapter::Command(const std::string& text, Clock::time_point now) {
    const std::vector<std::string> words = Split(Trim(text), ' ');
    const std::string& name = words[0];
    // Only the second word is used; any further words are ignored.
    const std::string argument = words.size() > 1 ? words[1] : "";
    const bool controller = m_settings.mode == 1;
    for (const Setting& s : kSettings) {
        if (name != s.name) {
            continue;
        }
        int value = 0;
        if (argument.empty()) {
            Answer(std::to_string(m_settings.*(s.field)));
        } else if ((controller || !s.controllerOnly) && Number(argument, value) && value >= s.low &&
                   value <= s.high) {
            m_settings.*(s.field) = value;
            // While saving is on, each accepted change becomes the power-up state.
            if (m_saving) {
                m_saved = m_settings;
            }
        }
        return;
    }
    if (name == "savecfg") {
        int value = 0;
        if (argument.empty()) {
            Answer(m_saving ? "1" : "0");
        } else if (Number(argument, value) && value <= 1) {
            m_saving = value == 1;
            if (m_saving) {
                m_saved = m_settings;
            }
        }
    } else if (name == "ver") {
        Answer(Version());
    } else if (name == "rst") {
        PowerUp();
    } else if (!controller && (name == "read" || name == "spoll" || name == "clr" ||
                               name == "ifc" || name == "loc" || name == "llo" || name == "trg")) {
        // The controller's commands do nothing in device mode.
    } else if (name == "read") {
        Read(argument, now);
    } else if (name == "spoll") {
        Poll(argument, now);
    } else if (name == "clr") {
        if (Instrument* instrument = At(m_settings.address)) {
            instrument->Outbox().clear();  // selected device clear
        }
    } else if (name == "ifc" || name == "loc" || name == "llo" || name == "trg") {
        // Bus lines and states the simulated instruments do not act on.
    } else {
        Answer("Unrecognized command");
    }
}

void SimulatedAdapter::Message(const std::string& bytes, Clock::time_point now) {
    if (m_settings.mode != 1) {
        // The auto read is skipped too.
        return;  // a device waits for a controller that never comes
    }
    auto it = m_bus.find(m_settings.address);
    if (it != m_bus.end()) {
        Listener& listener = it->second;
        // The eos bytes are appended before the end test. With eos 3 and eoi 0, lines build up
        // until one ends in a line feed.
        listener.input += bytes + kEos[m_settings.eos];
        m_busBytes += bytes.size() + strlen(kEos[m_settings.eos]);
        // A message ends at END, or at a line feed that ends what came.
        const bool ends =
            m_settings.eoi == 1 || (!listener.input.empty() && listener.input.back() == '\n');
        if (ends) {
            // A reply the instrument still held is lost before the new message is received.
            listener.instrument->Outbox().clear();  // a reply not sent is dropped
            const std::string message = std::move(listener.input);
            listener.input.clear();
            listener.instrument->Receive(message);
        }
    }
    // If no instrument is at the address, Read makes the adapter wait out the time-out.
    if (m_settings.autoRead == 1) {
        Read("eoi", now);
    }
}

// An empty `until` sends every message and then waits out the time-out. "eoi" sends the first
// message with the eot byte. A number from 0 to 255 sends up to and including that byte.
void SimulatedAdapter::Read(const std::string& until, Clock::time_point now) {
    Instrument* instrument = At(m_settings.address);
    std::deque<std::string>* outbox = instrument ? &instrument->Outbox() : nullptr;
    if (outbox == nullptr || outbox->empty()) {
        Wait(now);
        return;
    }
    const std::string eot =
        m_settings.eotEnable == 1 ? std::string(1, static_cast<char>(m_settings.eotChar)) : "";
    int stop = -1;
    if (until.empty()) {
        // Until the time-out: every message, then the wait for more.
        while (!outbox->empty()) {
            m_busBytes += outbox->front().size();
            Emit(outbox->front() + eot);
            outbox->pop_front();
        }
        Wait(now);
        return;
    }
    // "eoi" leaves stop at -1, so no byte is searched for.
    if (until != "eoi" && (!Number(until, stop) || stop > 255)) {
        Answer("Unrecognized command");
        return;
    }
    std::string& message = outbox->front();
    const size_t at = stop < 0 ? std::string::npos : message.find(static_cast<char>(stop));
    // A stop byte that is the message's last byte is sent as a whole message, followed by eot.
    // Example: "1.5\n" read until 10 gives "1.5\n" plus eot.
    if (at != std::string::npos && at + 1 < message.size()) {
        m_busBytes += at + 1;
        Emit(message.substr(0, at + 1));  // the rest stays with the instrument
        message.erase(0, at + 1);
        return;
    }
    m_busBytes += message.size();
    Emit(message + eot);  // EOI came with the last byte
    outbox->pop_front();
}

void SimulatedAdapter::Poll(const std::string& argument, Clock::time_point now) {
    int address = m_settings.address;
    // A bad address gets no answer and starts no wait.
    if (!argument.empty() && (!Number(argument, address) || address > 30)) {
        return;
    }
    Instrument* instrument = At(address);
    if (instrument == nullptr) {
        Wait(now);
        return;
    }
    // The status byte: MAV (16) while a reply waits.
    Answer(instrument->Outbox().empty() ? "0" : "16");
}

}  // namespace zsim
