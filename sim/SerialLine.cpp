/*
 * Splits the controller's byte stream into LF-ended messages for an instrument model and turns the
 * model's queued replies back into a byte stream. Replies are pulled lazily: after each command
 * passed on, and on each ToController or Pending call, the line collects whatever the model has
 * queued and gives it the line's own line end.
 */
#include "SerialLine.h"

#include <utility>

namespace zsim {

const char* TerminatorName(Terminator terminator) {
    switch (terminator) {
        case Terminator::Lf:
            return "LF";
        case Terminator::CrLf:
            return "CR LF";
        case Terminator::None:
            return "none";
    }
    // Reached only for a value outside the enum's three.
    return "?";
}

SerialLine::SerialLine(std::shared_ptr<Instrument> instrument, Terminator terminator)
    : m_instrument(std::move(instrument)), m_terminator(terminator) {}

void SerialLine::FromController(const char* data, size_t size) {
    m_command.append(data, size);
    size_t lineFeed;
    while ((lineFeed = m_command.find('\n')) != std::string::npos) {
        // The LF stays in the message, since Receive takes a message as written. A partial command
        // waits in m_command for more bytes.
        const std::string message = m_command.substr(0, lineFeed + 1);
        m_command.erase(0, lineFeed + 1);
        if (m_instrument) {
            m_instrument->Receive(message);
        }
        // Replies caused by this command move onto the line before the next command is passed on.
        Collect();
    }
}

std::string SerialLine::ToController() {
    Collect();
    std::string out;
    out.swap(m_out);
    return out;
}

size_t SerialLine::Pending() {
    Collect();
    return m_out.size();
}

void SerialLine::Collect() {
    if (!m_instrument) {
        return;
    }
    const char* lineEnd = m_terminator == Terminator::CrLf ? "\r\n" : "\n";
    Instrument::Reply reply;
    while (m_instrument->TakeReply(reply)) {
        std::string& bytes = reply.bytes;
        if (reply.block) {
            // The model's own bytes after the block are GPIB's; the line has its own.
            bytes.resize(bytes.size() - reply.afterBlock);
            m_out += bytes;
            if (m_terminator != Terminator::None) {
                m_out += lineEnd;
            }
            continue;
        }
        // A text reply loses at most one trailing LF and one CR before it gets the line's end. For
        // example, "1.5\r\n" becomes "1.5\n" on an Lf or None line and stays "1.5\r\n" on a CrLf
        // line.
        if (!bytes.empty() && bytes.back() == '\n') {
            bytes.pop_back();
        }
        if (!bytes.empty() && bytes.back() == '\r') {
            bytes.pop_back();
        }
        m_out += bytes;
        m_out += lineEnd;
    }
}

std::string GarbledByRate(const std::string& bytes) {
    std::string garbled(bytes);
    for (char& c : garbled) {
        // A bit pattern sampled at the wrong rate: never the byte that was sent.
        c = static_cast<char>(static_cast<unsigned char>(c) ^ 0xA5u);
    }
    return garbled;
}

}  // namespace zsim
