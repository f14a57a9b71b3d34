/*
 * Holds the base behaviour of a simulated instrument. Receive logs each message's command text
 * (while logging is on) and passes the message to Handle. Send and SendBlock queue replies with a
 * parallel marker in m_after, and TakeReply hands them out in order. For channels that take a
 * scale, SetScale and SetSignal store per-channel state under the name ScaledChannel gives, and
 * DigitiseSignal evaluates the held Signal at PointSeconds, converts each value with Digitise and
 * passes the codes to SetRecord. The base hooks refuse everything, so an instrument that overrides
 * none of them has no scaled channels.
 */
#include "Instrument.h"

#include <atomic>
#include <cmath>

namespace zsim {

namespace {

// Atomic because it can be switched from any thread; a relaxed load is enough for a lone on/off
// flag.
std::atomic<bool> g_logCommands{true};

}  // namespace

Instrument::~Instrument() = default;

void Instrument::Receive(const std::string& message) {
    if (g_logCommands.load(std::memory_order_relaxed)) {
        m_commands.push_back(CommandText(message));
    }
    Handle(message);
}

bool Instrument::SetRecord(const std::string&, const std::vector<int32_t>&) {
    return false;
}

bool Instrument::Record(const std::string&, std::vector<int32_t>&) const {
    return false;
}

std::string Instrument::ScaledChannel(const std::string&) const {
    return "";
}

bool Instrument::SignalLength(size_t) const {
    // Refusing every length makes SetSignal fail on an instrument that does not override this.
    return false;
}

double Instrument::PointSeconds(const ChannelScale&, size_t, size_t) const {
    return 0;
}

int32_t Instrument::Digitise(const ChannelScale&, double, size_t) const {
    return 0;
}

ChannelScale Instrument::ScaleOf(const std::string& kept) const {
    auto it = m_scales.find(kept);
    return it == m_scales.end() ? ChannelScale() : it->second;
}

bool Instrument::SetScale(const std::string& channel, const ChannelScale& scale) {
    const std::string kept = ScaledChannel(channel);
    // No instrument has a screen of no size.
    if (kept.empty() || !(scale.voltsPerDivision > 0) || !(scale.secondsPerDivision > 0) ||
        !std::isfinite(scale.voltsPerDivision) || !std::isfinite(scale.secondsPerDivision) ||
        !std::isfinite(scale.offset)) {
        return false;
    }
    m_scales[kept] = scale;
    // A channel with no held signal only stores the scale; one with a signal is digitised again,
    // and the result reports whether the record was taken.
    return m_signals.count(kept) == 0 || DigitiseSignal(kept);
}

bool Instrument::Scale(const std::string& channel, ChannelScale& scale) const {
    const std::string kept = ScaledChannel(channel);
    if (kept.empty()) {
        return false;
    }
    scale = ScaleOf(kept);
    return true;
}

bool Instrument::SetSignal(const std::string& channel, size_t points, Signal signal) {
    const std::string kept = ScaledChannel(channel);
    if (kept.empty() || !signal || !SignalLength(points)) {
        return false;
    }
    // `made` stays empty until DigitiseSignal fills it on the next line.
    m_signals[kept] = HeldSignal{points, std::move(signal), SignalPoints()};
    return DigitiseSignal(kept);
}

bool Instrument::SignalPointsOf(const std::string& channel, SignalPoints& points) const {
    auto it = m_signals.find(ScaledChannel(channel));
    if (it == m_signals.end()) {
        return false;
    }
    points = it->second.made;
    return true;
}

void Instrument::RecordReplaced(const std::string& kept) {
    // While DigitiseSignal is inside SetRecord the held signal is kept; any other replacement
    // drops it, so a later SetScale does not overwrite that record.
    if (!m_digitising) {
        m_signals.erase(kept);
    }
}

bool Instrument::DigitiseSignal(const std::string& kept) {
    // at() needs the entry to exist; both callers make sure of that (SetScale checks count,
    // SetSignal has just inserted it).
    HeldSignal& held = m_signals.at(kept);
    const ChannelScale scale = ScaleOf(kept);
    SignalPoints made;
    made.seconds.resize(held.points);
    made.volts.resize(held.points);
    std::vector<int32_t> codes(held.points);
    for (size_t i = 0; i < held.points; ++i) {
        made.seconds[i] = PointSeconds(scale, held.points, i);
        made.volts[i] = held.signal(made.seconds[i], i);
        codes[i] = Digitise(scale, made.volts[i], i);
    }
    held.made = std::move(made);
    m_digitising = true;
    const bool taken = SetRecord(kept, codes);
    m_digitising = false;
    return taken;
}

void Instrument::LogCommands(bool on) {
    g_logCommands = on;
}

std::string Instrument::CommandText(const std::string& message) {
    size_t end = message.size();
    // Strips trailing LF, CR and space only, so "*IDN?\r\n" becomes "*IDN?" while leading spaces
    // stay.
    while (end > 0 &&
           (message[end - 1] == '\n' || message[end - 1] == '\r' || message[end - 1] == ' ')) {
        --end;
    }
    return message.substr(0, end);
}

void Instrument::Send(std::string reply) {
    m_outbox.push_back(std::move(reply));
    // A marker of -1 means a text reply.
    m_after.push_back(-1);
}

void Instrument::SendBlock(std::string reply, const std::string& after) {
    m_outbox.push_back(std::move(reply) + after);
    // The marker is the length of the trailing bytes; for example, a block followed by "\n" is
    // stored with 1.
    m_after.push_back(static_cast<long>(after.size()));
}

bool Instrument::TakeReply(Reply& reply) {
    // Brings m_after back to the length of m_outbox when replies were added or removed without it.
    // Surplus markers are dropped from the front and missing ones are added at the front, so the
    // newest replies keep their own markers.
    while (m_after.size() > m_outbox.size()) {
        m_after.pop_front();
    }
    while (m_after.size() < m_outbox.size()) {
        m_after.push_front(-1);  // queued by hand: text
    }
    if (m_outbox.empty()) {
        return false;
    }
    reply.bytes = std::move(m_outbox.front());
    reply.block = m_after.front() >= 0;
    reply.afterBlock = reply.block ? static_cast<size_t>(m_after.front()) : 0;
    // Never marks more trailing bytes than the reply holds.
    if (reply.afterBlock > reply.bytes.size()) {
        reply.afterBlock = reply.bytes.size();
    }
    m_outbox.pop_front();
    m_after.pop_front();
    return true;
}

}  // namespace zsim
