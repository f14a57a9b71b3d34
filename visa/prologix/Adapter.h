// One Prologix-compatible adapter and the GPIB bus behind it, as this process
// sees them: the connection, the adapter's settings as we made them, the
// instrument it is reading from now, and per address the part of a reply
// that arrived and was not read yet.
//
// GPIB semantics over the adapter's "++" protocol:
// - a write is one message with EOI on its last byte, nothing appended;
//   an instrument that gets a new message drops a reply it had not sent, and
//   so does this: what was left of that address's reply is thrown away;
// - a read asks the adapter for the instrument's message up to EOI
//   (++read eoi, with ++eot_char after EOI) and ends at the message's end
//   (MessageEnd), at the count asked or at the termination character; what
//   is left of the message stays for the next read of that address;
// - nothing is sent to the adapter while it may still be reading: first the
//   message is taken to its end (kept for its address) or, when it is to be
//   thrown away anyway, a fence (a query whose answer we chose) shows where
//   the adapter's output ends.
//
// Not thread-safe: the VISA functions hold one lock around every use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "HostLine.h"
#include "Location.h"
#include "MessageEnd.h"
#include "Transport.h"
#include "Visa.h"

namespace zprologix {

// The times the protocol runs on, in milliseconds.
struct Timing {
    // The adapter's own read time-out, at most what it takes (++read_tmo_ms).
    int adapterReadMs = 3000;
    // Beyond the adapter's time-out, before its read counts as over.
    int idleMarginMs = 100;
    // Quiet after an end byte that only a gap can confirm (binary of unknown
    // length); longer than a USB serial converter holds a short packet (16 ms).
    int quietGapMs = 40;
    // A serial poll's time-out: an address with nothing on it costs this.
    int pollMs = 50;
    // Set-up at connection: the first try, and a second (an adapter that
    // restarts when its port opens answers once it has started).
    int connectMs = 2000;
    int connectAgainMs = 3000;
    // An answer of the adapter itself.
    int answerMs = 1000;
};

class Adapter {
public:
    explicit Adapter(Location location, Timing timing = Timing());
    ~Adapter();
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    // Connects and puts the adapter in a known state, when not connected.
    // VI_SUCCESS, or an error with the reason in Error().
    ViStatus Connect();
    void Disconnect();
    bool Connected() const { return m_transport != nullptr; }
    const Location& Where() const { return m_location; }
    // The adapter's answer to ++ver, once connected.
    const std::string& Version() const { return m_version; }
    // Why the last failure happened.
    const std::string& Error() const { return m_error; }

    ViStatus Write(int address, const uint8_t* data, size_t size, Clock::time_point deadline);

    struct ReadRules {
        bool termCharEnabled = false;
        uint8_t termChar = '\n';
    };
    // VI_SUCCESS (the message's end), VI_SUCCESS_MAX_CNT, VI_SUCCESS_TERM_CHAR,
    // VI_ERROR_TMO with what arrived before the deadline, or an error.
    ViStatus Read(int address, uint8_t* buffer, size_t count, size_t& received,
                  const ReadRules& rules, Clock::time_point deadline);

    // Whether an instrument answers a serial poll at `address`, within the
    // poll time-out.
    ViStatus Poll(int address, bool& present);

    // Throws away the part of `address`'s reply not read (viFlush).
    ViStatus Discard(int address, Clock::time_point deadline);

private:
    struct Reply {
        std::string bytes;  // arrived, not yet read
        size_t taken = 0;   // of them, read already
        MessageEnd end{kEndByte};
        bool complete = false;  // END came: nothing more of it follows
        bool Drained() const { return taken == bytes.size(); }
    };

    // --- the connection and the adapter's commands (Adapter.cpp)
    ViStatus Send(const std::string& text, Clock::time_point deadline);
    // Waits for bytes into m_arrived; VI_SUCCESS, VI_ERROR_TMO or a lost link.
    ViStatus Pull(Clock::time_point deadline);
    // One answer line of the adapter (CR LF removed, empty lines passed by).
    ViStatus AnswerLine(std::string& line, Clock::time_point deadline);
    // Drops what arrived while no reply was asked for; a lost link when the
    // adapter went away meanwhile.
    ViStatus DiscardStale();
    // Sends a query whose answer we chose, and drops everything up to that
    // answer: afterwards the adapter has said all it had to say.
    ViStatus Fence(Clock::time_point deadline);
    ViStatus Lost(const char* during);
    // The commands that make the adapter talk to `address`'s instrument with
    // its read time-out no longer than what is left until `deadline`.
    std::string Addressing(int address, Clock::time_point deadline);

    // --- replies (Replies.cpp)
    // Asks the adapter for `address`'s message (++read eoi).
    ViStatus Ask(int address, Clock::time_point deadline);
    // Gives `reply`'s bytes to the caller; true with `status` when the read is over.
    static bool Deliver(Reply& reply, uint8_t* buffer, size_t count, size_t& received,
                        const ReadRules& rules, ViStatus& status);
    // Takes the bytes arrived for the talker's reply apart.
    void TakeApart();
    // One wait for the talker: bytes, a quiet gap that ends its message, or
    // the adapter's read over. VI_ERROR_TMO at the deadline.
    ViStatus Await(Clock::time_point deadline);
    // Ends the talker's read before anything else is sent: its message kept
    // whole for a later read of its address, or (keep false) thrown away.
    ViStatus Settle(bool keep, Clock::time_point deadline);

    Location m_location;
    Timing m_timing;
    std::unique_ptr<Transport> m_transport;
    std::string m_version;
    std::string m_error;

    std::string m_arrived;            // received and not taken apart yet
    Clock::time_point m_arrivedAt{};  // when the last of it came
    int m_address = -1;               // ++addr as we set it; -1: unknown
    int m_readTimeoutMs = 0;          // ++read_tmo_ms as we set it; 0: unknown
    int m_talker = -1;                // the address being read from now
    Clock::time_point m_lastHeard{};  // the talker's ++read sent, or its last byte
    std::map<int, Reply> m_replies;
    uint32_t m_fenceSeed;
};

}  // namespace zprologix
