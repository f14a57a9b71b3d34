// An instrument model behind a simulated VISA resource: it receives each
// message the controller writes and queues the messages it answers with.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "SimApi.h"

namespace zsim {

class ZSIM_API Instrument {
public:
    virtual ~Instrument();

    // One message as written by one viWrite, line feed included if sent.
    virtual void Receive(const std::string& message) = 0;

    // Replies waiting to be read, oldest first. A read takes bytes from the
    // front message; the message's end is the instrument's END.
    std::deque<std::string>& Outbox() { return m_outbox; }

    // One reply as a serial line sends it: text, or bytes ending with a
    // binary block followed by `afterBlock` bytes the model adds itself.
    struct Reply {
        std::string bytes;
        bool block = false;
        size_t afterBlock = 0;
    };
    // Takes the oldest reply from Outbox(); false when there is none.
    bool TakeReply(Reply& reply);

    // The command text of a message: trailing CR, LF and blanks removed.
    static std::string CommandText(const std::string& message);

protected:
    // A text reply.
    void Send(std::string reply);
    // A reply that ends with a binary block, then `after` (what the model
    // sends after the block on GPIB, e.g. a line feed with END). A serial line
    // sends its own terminator after the block instead.
    void SendBlock(std::string reply, const std::string& after = std::string());

private:
    std::deque<std::string> m_outbox;
    // Per reply in m_outbox, from the front: -1 for text, else the length of
    // what follows its block. Replies taken from Outbox() directly drop their
    // entries from the front.
    std::deque<long> m_after;
};

}  // namespace zsim
