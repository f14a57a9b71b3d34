// An instrument model behind a simulated VISA resource: it receives each
// message the controller writes and queues the messages it answers with.
//
// Every model speaks the same vocabulary to the tests, tools and benches that
// set it up: its identity (what the identification query answers), a
// channel's record (the instrument's raw point codes) and the log of the
// commands it received.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "SimApi.h"

namespace zsim {

class ZSIM_API Instrument {
public:
    virtual ~Instrument();

    // One message as written by one viWrite, line feed included if sent.
    // Logs its command text, then lets the model act on it.
    void Receive(const std::string& message);

    // What the identification query answers, without header or line end.
    void SetIdentity(std::string text) { m_identity = std::move(text); }
    const std::string& Identity() const { return m_identity; }
    // A whole identification reply in place of the one built from
    // Identity(), for replies no real instrument sends: header included, and
    // the line end too where the model adds none of its own. Empty: the
    // built one.
    void SetIdentityReply(std::string reply) { m_identityReply = std::move(reply); }
    const std::string& IdentityReply() const { return m_identityReply; }

    // Sets a channel's record: the instrument's raw point codes, as each
    // model documents them. False for a channel the instrument does not have
    // (or a record it cannot hold); an instrument without channels has none.
    virtual bool SetRecord(const std::string& channel, const std::vector<int32_t>& codes);

    // Every command received, line end removed, oldest first (while the
    // simulator records: see LogCommands).
    const std::vector<std::string>& Commands() const { return m_commands; }
    // Whether instruments log the commands they receive. zsim::SetRecording
    // switches this with the call transcript, so that a long run that never
    // reads either keeps its memory flat; zsim::Reset switches it on.
    static void LogCommands(bool on);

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
    // The model's part of Receive: parse, change state, answer.
    virtual void Handle(const std::string& message) = 0;

    // A text reply.
    void Send(std::string reply);
    // A reply that ends with a binary block, then `after` (what the model
    // sends after the block on GPIB, e.g. a line feed with END). A serial line
    // sends its own terminator after the block instead.
    void SendBlock(std::string reply, const std::string& after = std::string());

private:
    std::string m_identity;
    std::string m_identityReply;
    std::vector<std::string> m_commands;
    std::deque<std::string> m_outbox;
    // Per reply in m_outbox, from the front: -1 for text, else the length of
    // what follows its block. Replies taken from Outbox() directly drop their
    // entries from the front.
    std::deque<long> m_after;
};

}  // namespace zsim
