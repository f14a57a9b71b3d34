// Where an instrument's message ends, decided as its bytes arrive from the
// adapter. The adapter follows the instrument's EOI with one end byte of our
// choosing (++eot_char), but that byte may also be data: it ends the message
// only where the message's own shape says it can, or where nothing follows it.
//
// - Text (printable ASCII, tab, CR, LF): IEEE 488.2 ends a response with a
//   line feed and END, so the end byte right after a line feed ends it.
// - A definite-length block ("#", n, n digits, that many bytes), possibly
//   after a response header ("C1:WF ALL,"): the end byte counts only once the
//   block is complete, right after it or after the text that follows it.
// - Anything else is binary of unknown length: there the end byte can be
//   told from data only by what comes after it.
//
// The adapter sends nothing after the end byte (nothing is asked of it until
// the message is over), so an end byte with more bytes after it is always
// data; one that is the last byte arrived and is not confirmed by the shape
// is Unsure, and the caller decides by a short quiet gap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zprologix {

class MessageEnd {
public:
    // `endByte` must not be text, a digit or "#": a control character.
    explicit MessageEnd(uint8_t endByte) : m_endByte(endByte) {}

    enum class Verdict {
        Data,    // a byte of the message
        End,     // the end byte after the message's last byte
        Unsure,  // the end byte, last of what arrived, not confirmed by the shape
    };

    // Classifies `byte`; `more` says whether another byte arrived after it.
    // Unsure changes nothing: ask again once more has arrived (Data), or take
    // the end with Conclude() once the line stayed quiet.
    Verdict Take(uint8_t byte, bool more);
    // The message ended at the Unsure byte.
    void Conclude() { m_state = State::Ended; }

    bool Ended() const { return m_state == State::Ended; }
    // Binary of unknown length: only a quiet gap tells its end.
    bool Unbounded() const { return m_state == State::Binary; }

private:
    enum class State {
        Text,    // text so far (a header, or after a block)
        Hash,    // text, then "#"
        Digits,  // reading the block's length digits
        Block,   // inside a definite-length block
        Binary,  // binary of unknown length
        Ended,
    };
    // The state after a byte that is data.
    void Advance(uint8_t byte);
    static bool IsText(uint8_t byte);

    uint8_t m_endByte;
    State m_state = State::Text;
    uint8_t m_lastByte = 0;     // the last data byte
    bool m_any = false;         // whether any data byte came yet
    bool m_afterBlock = false;  // the last data byte completed a block
    unsigned m_digitsLeft = 0;
    uint64_t m_blockLeft = 0;
};

}  // namespace zprologix
