// A query of the tool's own on a session that a plug-in opened (the
// plug-in's handle is the VISA session number), through the VISA library the
// plug-ins bind. It is sent and read as the plug-ins do: on a serial line
// the unread input is thrown away first (and a text reply's empty lines, a
// terminator that came late, are passed over) and the command ends with a
// line feed; a reply that ends with a definite-length block is read with the
// termination character off, on a serial line by the block's header, so that
// no read waits for bytes that never come. The session's attributes are put
// back as they were.
#pragma once

#include <cstddef>
#include <string>

#include "VisaFunctions.h"

namespace zhost {

class SessionQuery {
public:
    // Binds the library the plug-ins bind.
    SessionQuery();

    // False when there is no VISA library to call (Library() says why).
    bool Bound() const { return m_bound; }
    const std::string& Library() const { return m_library; }

    // Sends `command` on `session` and reads its reply: text, to its line
    // end, or (`block`) anything followed by a definite-length block. At most
    // `limit` bytes of it are kept in `reply`; on GPIB the rest is read and
    // dropped. The result is the first failing call's status, else the
    // last read's.
    ViStatus Query(ViSession session, const std::string& command, bool block, size_t limit,
                   std::string& reply) const;

private:
    ViStatus ReadMessage(ViSession session, size_t limit, std::string& reply) const;
    ViStatus ReadSerialBlock(ViSession session, size_t limit, std::string& reply) const;
    ViStatus ReadExactly(ViSession session, size_t count, std::string& reply) const;

    zvds::VisaApi m_f{};
    bool m_bound = false;
    std::string m_library;
};

}  // namespace zhost
