// An instrument model behind a simulated VISA resource: it receives each
// message the controller writes and queues the messages it answers with.
//
// Every model speaks the same vocabulary to the tests, tools and benches that
// set it up: its identity (what the identification query answers), a
// channel's record (the instrument's raw point codes) and the log of the
// commands it received. A model that tells its scale (volts per division,
// offset, time base) also has a channel's scale and signal: a signal in volts
// that it digitises into the record with that scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SimApi.h"

namespace zsim {

// A channel's vertical and horizontal setting, as the instrument tells it.
struct ChannelScale {
    double voltsPerDivision = 0.5;
    // Volts added to the signal before it is digitised: the screen's centre
    // line shows -offset volts, and a positive offset moves the trace up.
    double offset = 0;
    double secondsPerDivision = 5e-5;
};

// A signal in volts at a time from the trigger (seconds) and a record point
// (its number, for noise that belongs to the point).
using Signal = std::function<double(double seconds, size_t point)>;

// What a model made of a signal: each record point's time and the signal's
// volts there, before the model digitised them.
struct SignalPoints {
    std::vector<double> seconds;
    std::vector<double> volts;
};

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
    // A channel's record as SetRecord takes it; false where SetRecord would
    // be (a model that does not give its records back says false too).
    virtual bool Record(const std::string& channel, std::vector<int32_t>& codes) const;

    // A channel's scale; false for a channel the instrument lacks and for a
    // model that tells no scale. A channel holding a signal is digitised anew.
    bool SetScale(const std::string& channel, const ChannelScale& scale);
    bool Scale(const std::string& channel, ChannelScale& scale) const;
    // A channel's signal: the model samples it at the times of a record of
    // `points` points and digitises it with the channel's scale, now and at
    // every later SetScale (a record set with SetRecord replaces it). False
    // where SetScale is, or for a length the model's records cannot have.
    bool SetSignal(const std::string& channel, size_t points, Signal signal);
    // What the model made of the channel's signal; false when it holds none.
    bool SignalPointsOf(const std::string& channel, SignalPoints& points) const;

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

    // A model that tells its scale gives the name under which it keeps a
    // channel that has a scale ("" for none; a scale starts as ChannelScale's
    // defaults), whether a signal's record may have `points` points, when
    // record point i of `points` is taken (seconds from the trigger), and the
    // raw code (as SetRecord takes it) that it digitises volts into at a point.
    virtual std::string ScaledChannel(const std::string& channel) const;
    virtual bool SignalLength(size_t points) const;
    virtual double PointSeconds(const ChannelScale& scale, size_t points, size_t i) const;
    virtual int32_t Digitise(const ChannelScale& scale, double volts, size_t point) const;
    // The scale of a channel by its kept name; the defaults for one without.
    ChannelScale ScaleOf(const std::string& kept) const;
    // A model's SetRecord calls this for a record it took: a record set by
    // hand replaces the channel's signal.
    void RecordReplaced(const std::string& kept);

    // A text reply.
    void Send(std::string reply);
    // A reply that ends with a binary block, then `after` (what the model
    // sends after the block on GPIB, e.g. a line feed with END). A serial line
    // sends its own terminator after the block instead.
    void SendBlock(std::string reply, const std::string& after = std::string());

private:
    // Samples and digitises a kept channel's signal into its record.
    bool DigitiseSignal(const std::string& kept);

    std::string m_identity;
    std::string m_identityReply;
    std::vector<std::string> m_commands;
    std::deque<std::string> m_outbox;
    // Per reply in m_outbox, from the front: -1 for text, else the length of
    // what follows its block. Replies taken from Outbox() directly drop their
    // entries from the front.
    std::deque<long> m_after;
    std::map<std::string, ChannelScale> m_scales;
    struct HeldSignal {
        size_t points;
        Signal signal;
        SignalPoints made;
    };
    std::map<std::string, HeldSignal> m_signals;
    bool m_digitising = false;
};

}  // namespace zsim
