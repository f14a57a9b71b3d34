// A Prologix-compatible GPIB adapter (GPIB-USB, GPIB-ETHERNET, AR488 in its
// Prologix mode) with the bench's GPIB instruments behind it, as its manual
// describes it:
// - the host sends lines, ending at an unescaped CR or LF; ESC makes the next
//   byte literal. A line that starts with "++" is a command to the adapter,
//   any other is one message for the instrument at the current address, which
//   gets the ++eos characters appended and EOI with its last byte (++eoi 1);
// - mode, addr, auto, eoi, eos (0 CR LF, 1 CR, 2 LF, 3 none), eot_enable,
//   eot_char, read (eoi, a character code, or none: until the time-out),
//   read_tmo_ms (1 to 3000), clr, ifc, loc, llo, rst, savecfg, spoll, trg,
//   ver; each setting without an argument answers its value; anything else
//   answers "Unrecognized command". An argument out of range is ignored;
// - a read or serial poll of an address where nothing talks costs the read
//   time-out and sends nothing; the commands that follow wait for it;
// - ++auto 1 reads after every message; replies go out in 64-byte packets;
// - the settings are saved (savecfg enabled at power-up) as a program
//   changes them, and a power-up starts from what was saved, with whatever
//   bytes were still waiting for the host.
// The instruments stay message-based: a message reaches one at END (or at a
// line feed that ends it), and a new message drops a reply it had not sent
// (IEEE 488.2). Time is given by the caller, so that tests can set it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "../Instrument.h"
#include "../SimApi.h"

namespace zsim {

// What a program can set in the adapter and save.
struct ZSIM_API AdapterSettings {
    int mode = 1;  // 1: controller in charge, 0: device
    int address = 0;
    int autoRead = 0;
    int eoi = 1;
    int eos = 0;  // 0: CR LF, 1: CR, 2: LF, 3: nothing
    int eotEnable = 0;
    int eotChar = 0;
    int readTimeoutMs = 500;
};

class ZSIM_API SimulatedAdapter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kPacket = 64;  // the USB side's packet

    // Powered up with `saved` settings and `stale` bytes waiting for the host.
    explicit SimulatedAdapter(AdapterSettings saved = AdapterSettings(), std::string stale = "");
    SimulatedAdapter(const SimulatedAdapter&) = delete;
    SimulatedAdapter& operator=(const SimulatedAdapter&) = delete;

    // An instrument on the bus at a primary address (0 to 30).
    void Attach(int address, std::shared_ptr<Instrument> instrument);
    Instrument* At(int address) const;

    // Off and on again: the saved settings, nothing in or out.
    void PowerUp();
    // The link to the host went down (a network cable): what was on its way
    // either way is lost; the settings stay.
    void LinkLost();
    // Bytes from the host at `now`.
    void FromHost(const char* data, size_t size, Clock::time_point now);
    // The next packet for the host (up to kPacket bytes), empty when none now.
    std::string TakePacket(Clock::time_point now);
    // When the adapter acts next by itself (a time-out ends and the commands
    // behind it run); Clock::time_point::max() when nothing waits.
    Clock::time_point NextEvent(Clock::time_point now) const;

    // Bytes from the host not yet taken as lines, and bytes for the host
    // not yet taken as packets: a server feeds and drains by them.
    size_t PendingInput() const { return m_queuedBytes + m_partial.size(); }
    size_t PendingOutput() const { return m_output.size() - m_outputTaken; }

    // How many times a read or poll waited out its time-out.
    size_t TimeoutsWaited() const { return m_timeoutsWaited; }
    // Bytes taken from the host and sent to it, and the data bytes of the
    // messages on the GPIB bus both ways, since the adapter was made.
    size_t BytesFromHost() const { return m_bytesFromHost; }
    size_t BytesToHost() const { return m_bytesToHost; }
    size_t BusBytes() const { return m_busBytes; }

    const AdapterSettings& Settings() const { return m_settings; }
    const AdapterSettings& Saved() const { return m_saved; }
    static const char* Version();

private:
    // Runs the host's lines until one makes the adapter wait.
    void Run(Clock::time_point now);
    // Takes the host's bytes apart into lines, as they come.
    void TakeLines(const char* data, size_t size);
    void Command(const std::string& text, Clock::time_point now);
    void Message(const std::string& bytes, Clock::time_point now);
    // ++read: "eoi", a character code, or "" (until the time-out).
    void Read(const std::string& until, Clock::time_point now);
    void Poll(const std::string& argument, Clock::time_point now);
    void Answer(const std::string& text);
    void Emit(const std::string& bytes);
    // Nothing talks: the adapter waits its time-out.
    void Wait(Clock::time_point now);

    struct Listener {
        std::shared_ptr<Instrument> instrument;
        std::string input;  // a message not yet ended
    };

    AdapterSettings m_settings;
    AdapterSettings m_saved;
    bool m_saving = true;  // ++savecfg: settings saved as they change
    struct HostLine {
        std::string bytes;  // unescaped, line end removed
        bool command;       // it began with an unescaped "++"
    };

    std::map<int, Listener> m_bus;
    std::deque<HostLine> m_lines;  // from the host, not yet run
    size_t m_queuedBytes = 0;
    std::string m_partial;  // a line whose end has not come
    size_t m_partialRaw = 0;
    int m_leadingPlus = 0;    // unescaped "+" at its start, up to 2
    bool m_escaped = false;   // the last byte was an unused ESC
    bool m_overflow = false;  // the line is too long: dropped up to its end
    std::string m_output;     // for the host
    size_t m_outputTaken = 0;
    Clock::time_point m_busyUntil{};
    size_t m_timeoutsWaited = 0;
    size_t m_bytesFromHost = 0;
    size_t m_bytesToHost = 0;
    size_t m_busBytes = 0;
};

}  // namespace zsim
