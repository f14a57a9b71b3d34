/*
 * Decides, byte by byte, where an instrument's message ends: Take rules on the end byte, and
 * Advance tracks the message's shape (text, "#" block header, block body, binary) for every data
 * byte.
 */
#include "MessageEnd.h"

namespace zprologix {

bool MessageEnd::IsText(uint8_t byte) {
    return (byte >= 0x20 && byte <= 0x7E) || byte == '\t' || byte == '\r' || byte == '\n';
}

MessageEnd::Verdict MessageEnd::Take(uint8_t byte, bool more) {
    // A byte that is not the end byte, or that has more bytes after it, is always data.
    if (byte != m_endByte || more) {
        Advance(byte);
        return Verdict::Data;
    }
    switch (m_state) {
        case State::Text:
            // A response ends with a line feed, or with a block and nothing after it.
            if (m_any && (m_lastByte == '\n' || m_afterBlock)) {
                m_state = State::Ended;
                return Verdict::End;
            }
            return Verdict::Unsure;
        case State::Block:
            // The block's length says more is coming.
            Advance(byte);
            return Verdict::Data;
        case State::Hash:
        case State::Digits:
        case State::Binary:
            return Verdict::Unsure;
        case State::Ended:
            break;
    }
    return Verdict::Data;
}

void MessageEnd::Advance(uint8_t byte) {
    m_any = true;
    m_lastByte = byte;
    m_afterBlock = false;
    switch (m_state) {
        case State::Text:
            m_state = byte == '#' ? State::Hash : IsText(byte) ? State::Text : State::Binary;
            break;
        case State::Hash:
            if (byte >= '1' && byte <= '9') {
                m_state = State::Digits;
                m_digitsLeft = static_cast<unsigned>(byte - '0');
                m_blockLeft = 0;
            } else {
                // "#0" is a block of indefinite length: binary up to END.
                m_state = byte != '0' && IsText(byte) ? State::Text : State::Binary;
            }
            break;
        case State::Digits:
            if (byte < '0' || byte > '9') {
                m_state = IsText(byte) ? State::Text : State::Binary;
                break;
            }
            // "#3012" gives three length digits and a block of 12 bytes; "#10" is an empty block,
            // already complete.
            m_blockLeft = m_blockLeft * 10 + static_cast<uint64_t>(byte - '0');
            if (--m_digitsLeft == 0) {
                m_state = m_blockLeft == 0 ? State::Text : State::Block;
                m_afterBlock = m_blockLeft == 0;
            }
            break;
        case State::Block:
            // Counting down from the length digits; Text again after the block's last byte, with
            // m_afterBlock set.
            if (--m_blockLeft == 0) {
                m_state = State::Text;
                m_afterBlock = true;
            }
            break;
        case State::Binary:
        case State::Ended:
            break;
    }
}

}  // namespace zprologix
