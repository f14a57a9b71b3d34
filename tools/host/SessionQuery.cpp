#include "SessionQuery.h"

#include <algorithm>

namespace zhost {

namespace {

// A message read in pieces of this size; one that never ends is dropped
// after this many bytes beyond the kept ones.
constexpr ViUInt32 kPiece = 4096;
constexpr size_t kDropLimit = 1 << 20;

bool OnlyLineEnd(const std::string& text) {
    return !text.empty() && text.find_first_not_of("\r\n") == std::string::npos;
}

}  // namespace

SessionQuery::SessionQuery() {
    m_bound = BindVisaFunctions(m_f, m_library);
}

ViStatus SessionQuery::ReadMessage(ViSession session, size_t limit, std::string& reply) const {
    char piece[kPiece];
    size_t dropped = 0;
    for (;;) {
        ViUInt32 count = 0;
        const ViStatus status = m_f.read(session, reinterpret_cast<ViBuf>(piece), kPiece, &count);
        if (status < VI_SUCCESS) {
            return status;
        }
        const size_t got =
            count < kPiece ? count : kPiece;  // never trust a count beyond the buffer
        const size_t kept = reply.size() < limit ? std::min(limit - reply.size(), got) : 0;
        reply.append(piece, kept);
        dropped += got - kept;
        // VI_SUCCESS_MAX_CNT: the message goes on.
        if (status != VI_SUCCESS_MAX_CNT || got == 0 || dropped > kDropLimit) {
            return status;
        }
    }
}

ViStatus SessionQuery::ReadExactly(ViSession session, size_t count, std::string& reply) const {
    char piece[kPiece];
    size_t wanted = count;
    ViStatus status = VI_SUCCESS;
    while (wanted > 0) {
        const ViUInt32 ask = static_cast<ViUInt32>(wanted < kPiece ? wanted : kPiece);
        ViUInt32 got = 0;
        status = m_f.read(session, reinterpret_cast<ViBuf>(piece), ask, &got);
        if (status < VI_SUCCESS) {
            return status;
        }
        if (got == 0 || got > ask) {
            return VI_ERROR_IO;  // a library that says success without bytes
        }
        reply.append(piece, got);
        wanted -= got;
    }
    return status;
}

ViStatus SessionQuery::ReadSerialBlock(ViSession session, size_t limit, std::string& reply) const {
    // A response header may come first ("C1:WF DESC,"): byte by byte up to "#".
    ViStatus status = VI_SUCCESS;
    do {
        if (reply.size() >= limit) {
            return status;  // no block in sight: the parse judges the reply
        }
        status = ReadExactly(session, 1, reply);
        if (status < VI_SUCCESS) {
            return status;
        }
    } while (reply.back() != '#');
    status = ReadExactly(session, 1, reply);
    const char digits = reply.back();
    if (status < VI_SUCCESS || digits < '1' || digits > '9') {
        return status;
    }
    const size_t start = reply.size();
    status = ReadExactly(session, static_cast<size_t>(digits - '0'), reply);
    if (status < VI_SUCCESS) {
        return status;
    }
    size_t length = 0;
    for (size_t i = start; i < reply.size(); ++i) {
        if (reply[i] < '0' || reply[i] > '9') {
            return status;
        }
        length = length * 10 + static_cast<size_t>(reply[i] - '0');
    }
    // What does not fit stays unread; the next command throws it away.
    const size_t room = reply.size() < limit ? limit - reply.size() : 0;
    return ReadExactly(session, length < room ? length : room, reply);
}

ViStatus SessionQuery::Query(ViSession session, const std::string& command, bool block,
                             size_t limit, std::string& reply) const {
    reply.clear();
    if (!m_bound) {
        return VI_ERROR_LIBRARY_NFOUND;
    }
    ViUInt16 type = 0;
    m_f.getAttribute(session, VI_ATTR_INTF_TYPE, &type);
    const bool serial = type == VI_INTF_ASRL;
    if (serial && m_f.flush != nullptr) {
        // The block a plug-in read may have left its terminator behind.
        m_f.flush(session, VI_READ_BUF_DISCARD | VI_IO_IN_BUF_DISCARD);
    }
    const std::string message = serial ? command + "\n" : command;
    ViUInt32 written = 0;
    ViStatus status = m_f.write(session, reinterpret_cast<ViConstBuf>(message.data()),
                                static_cast<ViUInt32>(message.size()), &written);
    if (status < VI_SUCCESS) {
        return status;
    }
    if (!block) {
        status = ReadMessage(session, limit, reply);
        // On a serial line the terminator after a block a plug-in read may
        // come after the input was thrown away: a line that is only its
        // line end is not the reply.
        for (int stale = 0; serial && stale < 2 && status >= VI_SUCCESS && OnlyLineEnd(reply);
             ++stale) {
            reply.clear();
            status = ReadMessage(session, limit, reply);
        }
        return status;
    }
    // A block may hold any byte: the termination character off, and on a
    // serial line reads that end by count alone.
    ViUInt16 termChar = VI_TRUE, endIn = VI_ASRL_END_TERMCHAR;
    const bool termCharKnown =
        m_f.getAttribute(session, VI_ATTR_TERMCHAR_EN, &termChar) >= VI_SUCCESS;
    m_f.setAttribute(session, VI_ATTR_TERMCHAR_EN, VI_FALSE);
    const bool endInChanged =
        serial && m_f.getAttribute(session, VI_ATTR_ASRL_END_IN, &endIn) >= VI_SUCCESS &&
        m_f.setAttribute(session, VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE) >= VI_SUCCESS;
    status = serial ? ReadSerialBlock(session, limit, reply) : ReadMessage(session, limit, reply);
    if (endInChanged) {
        m_f.setAttribute(session, VI_ATTR_ASRL_END_IN, endIn);
    }
    m_f.setAttribute(session, VI_ATTR_TERMCHAR_EN, termCharKnown ? termChar : VI_TRUE);
    return status;
}

}  // namespace zhost
