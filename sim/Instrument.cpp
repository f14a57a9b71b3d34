#include "Instrument.h"

#include <atomic>

namespace zsim {

namespace {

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

void Instrument::LogCommands(bool on) {
    g_logCommands = on;
}

std::string Instrument::CommandText(const std::string& message) {
    size_t end = message.size();
    while (end > 0 &&
           (message[end - 1] == '\n' || message[end - 1] == '\r' || message[end - 1] == ' ')) {
        --end;
    }
    return message.substr(0, end);
}

void Instrument::Send(std::string reply) {
    m_outbox.push_back(std::move(reply));
    m_after.push_back(-1);
}

void Instrument::SendBlock(std::string reply, const std::string& after) {
    m_outbox.push_back(std::move(reply) + after);
    m_after.push_back(static_cast<long>(after.size()));
}

bool Instrument::TakeReply(Reply& reply) {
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
    if (reply.afterBlock > reply.bytes.size()) {
        reply.afterBlock = reply.bytes.size();
    }
    m_outbox.pop_front();
    m_after.pop_front();
    return true;
}

}  // namespace zsim
