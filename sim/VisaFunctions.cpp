// The VISA functions of the simulated library, over its instrument models:
// sessions with their attributes, read termination as vendor libraries do
// it, GPIB messages with END, serial ports as byte streams, every call in the
// transcript and the armed faults applied.
#include <cstring>

#include "ArmedFaults.h"
#include "FindResources.h"
#include "OpenRendezvous.h"
#include "ResourceName.h"
#include "Resources.h"
#include "SessionTable.h"
#include "Transcript.h"

namespace zsim {

namespace {

// Hands `data` to the caller's buffer and count.
void Deliver(const std::string& data, ViBuf buffer, ViUInt32* received) {
    // A null buffer still gets its count written and a null count pointer still gets the bytes;
    // exactly data.size() bytes are copied, so ReadMessage limits data to the caller's count
    // before calling.
    if (buffer != nullptr) {
        memcpy(buffer, data.data(), data.size());
    }
    if (received != nullptr) {
        *received = static_cast<ViUInt32>(data.size());
    }
}

// A read on a serial port: the port's input as a byte stream. Faults act on
// what has arrived.
ViStatus ReadSerial(State& s, Session& session, SerialPort& port, ViBuf buffer, ViUInt32 count,
                    ViUInt32* received, CallRecord& r) {
    // Called first, with the session's VI_ATTR_ASRL_BAUD, so that port.input, which both the fault
    // and the read below act on, reflects what has arrived by now.
    port.Arrive(static_cast<ViUInt32>(AttributeOf(session, VI_ATTR_ASRL_BAUD)));
    // The fault is matched by call kind and by the session's last written data; 0 is where the
    // attribute calls pass their attribute.
    if (const Fault* f = TakeFault(s, Call::Read, session.lastWrite, 0)) {
        bool present = true;
        // The fault works on the whole input buffer in place, since a byte stream has no single
        // queued message to drop or add.
        switch (ApplyReadFault(*f, port.input, present)) {
            case ReadAfterFault::Fail:
                if (f->status == VI_ERROR_TMO) {
                    // An injected timeout is tallied in s.timeouts just like a real one, so tests
                    // see one count.
                    ++s.timeouts;
                }
                return f->status;
            case ReadAfterFault::ReturnEmpty:
                // Success with nothing delivered: viRead has already set *received to 0.
                return VI_SUCCESS;
            case ReadAfterFault::ReadOn:
                break;
        }
    }
    // The termination character ends a read when END_IN says so, and also
    // when TERMCHAR_EN is set.
    const bool stopAtTermChar = AttributeOf(session, VI_ATTR_ASRL_END_IN) == VI_ASRL_END_TERMCHAR ||
                                AttributeOf(session, VI_ATTR_TERMCHAR_EN) != VI_FALSE;
    // Only the low byte of VI_ATTR_TERMCHAR is compared.
    const char termChar = static_cast<char>(AttributeOf(session, VI_ATTR_TERMCHAR));
    const ViStatus status = port.Read(count, stopAtTermChar, termChar, r.data);
    // r.data holds the bytes delivered, so the transcript records exactly what the caller got.
    Deliver(r.data, buffer, received);
    if (status == VI_ERROR_TMO) {
        ++s.timeouts;
    }
    return status;
}

// A read on a message-based interface (GPIB): bytes of the instrument's next
// message, which ends with END. Faults act on that message.
ViStatus ReadMessage(State& s, Session& session, ViBuf buffer, ViUInt32 count, ViUInt32* received,
                     CallRecord& r) {
    // A session without an instrument has no outbox; its reads time out below unless a fault ends
    // them first.
    Instrument* instrument = InstrumentOf(s, session);
    std::deque<std::string>* outbox = instrument ? &instrument->Outbox() : nullptr;
    if (const Fault* f = TakeFault(s, Call::Read, session.lastWrite, 0)) {
        // When nothing is queued, the fault gets an empty local string with present false; if the
        // fault sets present, that string is queued as the next message.
        const bool waiting = outbox != nullptr && !outbox->empty();
        std::string none;
        bool present = waiting;
        const ReadAfterFault after = ApplyReadFault(*f, waiting ? outbox->front() : none, present);
        // Present cleared on a waiting reply drops it from the queue; present set with nothing
        // waiting appends the local string.
        if (waiting && !present) {
            outbox->pop_front();  // lost, or taken empty
        } else if (!waiting && present && outbox != nullptr) {
            outbox->push_back(none);  // a replacement where nothing was waiting
        }
        // Changes made to the queue above stay even when the read then fails.
        if (after == ReadAfterFault::Fail) {
            if (f->status == VI_ERROR_TMO) {
                ++s.timeouts;
            }
            return f->status;
        }
        if (after == ReadAfterFault::ReturnEmpty) {
            return VI_SUCCESS;
        }
    }
    // Reached with no fault or after ReadOn.
    if (outbox == nullptr || outbox->empty()) {
        ++s.timeouts;
        return VI_ERROR_TMO;  // nothing to say: the read times out
    }
    // Sessions with a SerialPort never get here (viRead sends them to ReadSerial); for the
    // remaining ASRL sessions only END_IN decides termination, for GPIB only TERMCHAR_EN.
    const bool serial = session.intfType == VI_INTF_ASRL;
    const bool stopAtTermChar =
        serial ? AttributeOf(session, VI_ATTR_ASRL_END_IN) == VI_ASRL_END_TERMCHAR
               : AttributeOf(session, VI_ATTR_TERMCHAR_EN) != VI_FALSE;
    const char termChar = static_cast<char>(AttributeOf(session, VI_ATTR_TERMCHAR));

    // A reference, so a partly read message can be trimmed in place for the next read.
    std::string& message = outbox->front();
    size_t n = 0;
    ViStatus status = VI_SUCCESS;
    // END is checked before the count, so a 4-byte message "1.5\n" read with count 4 on GPIB gives
    // VI_SUCCESS, not MAX_CNT; with count 2 it gives MAX_CNT and "5\n" stays. The term char is
    // checked after taking the byte, so it is included in the data.
    for (;;) {
        const bool atEnd = n == message.size();
        if (atEnd && !serial) {
            status = VI_SUCCESS;  // END came with the last byte
            break;
        }
        if (n == count) {
            status = VI_SUCCESS_MAX_CNT;  // the rest stays for the next read
            break;
        }
        if (atEnd) {
            // A serial message without a term char is still delivered and consumed in full; only
            // the status reports the timeout.
            status = VI_ERROR_TMO;  // a serial line has no END: it waits in vain
            break;
        }
        const char c = message[n++];
        if (stopAtTermChar && c == termChar) {
            status = VI_SUCCESS_TERM_CHAR;
            break;
        }
    }
    r.data.assign(message.data(), n);
    Deliver(r.data, buffer, received);
    // Fully consumed messages leave the queue; otherwise the delivered prefix is erased so the
    // next read continues where this one stopped.
    if (n == message.size()) {
        outbox->pop_front();
    } else {
        message.erase(0, n);
    }
    if (status == VI_ERROR_TMO) {
        ++s.timeouts;
    }
    return status;
}

}  // namespace

}  // namespace zsim

using namespace zsim;

// The VISA functions with the VISA calling convention; on Windows their names
// and ordinals come from VISA32.def.
#if defined(_WIN32)
#define ZSIM_VISA extern "C"
#else
// Default visibility keeps these entry points exported even where symbols are hidden by default.
#define ZSIM_VISA extern "C" __attribute__((visibility("default")))
#endif

ZSIM_VISA ViStatus ZVDS_VISA_CALL viOpenDefaultRM(ViSession* rm) {
    MeetOtherOpeners();
    CallScope call(Call::OpenDefaultRM, 0);
    State& s = call.state;
    // The fault is checked before the null check, so an armed fault's status wins even when rm is
    // null.
    if (const Fault* f = TakeFault(s, Call::OpenDefaultRM, "", 0)) {
        return call.Finish(f->status);
    }
    if (rm == nullptr) {
        return call.Finish(VI_ERROR_INV_OBJECT);
    }
    // Manager and instrument sessions draw ids from the same counter, so viClose tells them apart
    // only by isManager.
    const ViSession id = s.nextSession++;
    Session session;
    session.isManager = true;
    s.sessions[id] = session;
    ++s.managerOpens;
    *rm = id;
    call.record.session = id;
    return call.Finish(VI_SUCCESS);
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viOpen(ViSession rm, ViConstRsrc name, ViAccessMode, ViUInt32,
                                         ViSession* vi) {
    CallScope call(Call::Open, 0);
    State& s = call.state;
    CallRecord& r = call.record;
    // A null name is recorded as an empty string so the transcript and fault matching have text to
    // use.
    r.resource = name ? name : "";
    if (const Fault* f = TakeFault(s, Call::Open, r.resource, 0)) {
        return call.Finish(f->status);
    }
    Session* manager = FindSession(s, rm);
    if (manager == nullptr || !manager->isManager || vi == nullptr) {
        return call.Finish(VI_ERROR_INV_OBJECT);
    }
    // s.instruments is keyed by the canonical form; a name NewInstrumentSession rejects gives
    // INV_RSRC_NAME, and a well-formed name with no instrument gives RSRC_NFOUND.
    const std::string canonical = zvds::CanonicalResource(r.resource);
    Session session;
    if (!NewInstrumentSession(canonical, rm, session)) {
        return call.Finish(VI_ERROR_INV_RSRC_NAME);
    }
    if (s.instruments.count(canonical) == 0) {
        return call.Finish(VI_ERROR_RSRC_NFOUND);
    }
    // r.value records the manager the session was opened through.
    r.value = rm;
    const ViSession id = s.nextSession++;
    s.sessions[id] = session;
    *vi = id;
    r.session = id;
    return call.Finish(VI_SUCCESS);
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viClose(ViObject vi) {
    CallScope call(Call::Close, vi);
    State& s = call.state;
    if (const Fault* f = TakeFault(s, Call::Close, "", 0)) {
        return call.Finish(f->status);
    }
    Session* session = FindSession(s, vi);
    if (session == nullptr) {
        // An id that is no session may be a find list; CloseFindList reports whether it was one.
        return call.Finish(CloseFindList(vi) ? VI_SUCCESS : VI_ERROR_INV_OBJECT);
    }
    if (session->isManager) {
        // Closing a resource manager closes every session opened through it.
        for (auto it = s.sessions.begin(); it != s.sessions.end();) {
            // erase returns the next iterator, so the loop stays valid while removing entries; the
            // manager's own entry is removed after the loop.
            it = (it->second.manager == vi) ? s.sessions.erase(it) : std::next(it);
        }
    }
    s.sessions.erase(vi);
    return call.Finish(VI_SUCCESS);
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viGetAttribute(ViObject vi, ViAttr attribute, void* value) {
    CallScope call(Call::GetAttribute, vi);
    call.record.attribute = attribute;
    if (const Fault* f = TakeFault(call.state, Call::GetAttribute, "", attribute)) {
        return call.Finish(f->status);
    }
    // GetSessionAttribute writes the value both to the caller and to the record, for the
    // transcript.
    return call.Finish(GetSessionAttribute(call.state, vi, attribute, value, call.record.value));
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viSetAttribute(ViObject vi, ViAttr attribute, ViAttrState value) {
    CallScope call(Call::SetAttribute, vi);
    call.record.attribute = attribute;
    // Recorded before the fault check, so the transcript shows the requested value even when a
    // fault ends the call.
    call.record.value = value;
    if (const Fault* f = TakeFault(call.state, Call::SetAttribute, "", attribute)) {
        return call.Finish(f->status);
    }
    return call.Finish(SetSessionAttribute(call.state, vi, attribute, value));
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viWrite(ViSession vi, ViConstBuf buffer, ViUInt32 count,
                                          ViUInt32* written) {
    CallScope call(Call::Write, vi);
    State& s = call.state;
    CallRecord& r = call.record;
    r.count = count;
    if (buffer != nullptr) {
        // The data is recorded before any validation, so rejected and faulted writes still appear
        // in the transcript.
        r.data.assign(reinterpret_cast<const char*>(buffer), count);
    }
    if (written != nullptr) {
        *written = 0;
    }
    Session* session = FindSession(s, vi);
    if (session == nullptr || session->isManager) {
        return call.Finish(VI_ERROR_INV_OBJECT);
    }
    // The fault comes before lastWrite is updated, so a failed write leaves the text that later
    // Read and Flush faults are matched against unchanged.
    if (const Fault* f = TakeFault(s, Call::Write, r.data, 0)) {
        return call.Finish(f->status);  // the instrument never saw it
    }
    session->lastWrite = r.data;
    // Bytes go to the port at the session's baud rate, otherwise to the instrument; a session with
    // neither still reports success.
    if (SerialPort* port = PortOf(s, *session)) {
        NoteWrite(s, r.data);
        port->Write(r.data, static_cast<ViUInt32>(AttributeOf(*session, VI_ATTR_ASRL_BAUD)));
    } else if (Instrument* instrument = InstrumentOf(s, *session)) {
        NoteWrite(s, r.data);
        instrument->Receive(r.data);
    }
    // The full count is reported, as nothing here writes partially.
    if (written != nullptr) {
        *written = count;
    }
    return call.Finish(VI_SUCCESS);
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viRead(ViSession vi, ViBuf buffer, ViUInt32 count,
                                         ViUInt32* received) {
    CallScope call(Call::Read, vi);
    State& s = call.state;
    CallRecord& r = call.record;
    r.count = count;
    // Zeroed first so every early return reports no bytes.
    if (received != nullptr) {
        *received = 0;
    }
    Session* session = FindSession(s, vi);
    if (session == nullptr || session->isManager) {
        return call.Finish(VI_ERROR_INV_OBJECT);
    }
    if (SerialPort* port = PortOf(s, *session)) {
        return call.Finish(ReadSerial(s, *session, *port, buffer, count, received, r));
    }
    return call.Finish(ReadMessage(s, *session, buffer, count, received, r));
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viFlush(ViSession vi, ViUInt16 mask) {
    CallScope call(Call::Flush, vi);
    State& s = call.state;
    // Unlike viClose, the object is checked before the fault is taken here.
    call.record.value = mask;
    Session* session = FindSession(s, vi);
    if (session == nullptr || session->isManager) {
        return call.Finish(VI_ERROR_INV_OBJECT);
    }
    if (const Fault* f = TakeFault(s, Call::Flush, session->lastWrite, 0)) {
        return call.Finish(f->status);
    }
    SerialPort* port = PortOf(s, *session);
    // Only the read-discard bits act, and only on serial ports; other masks and GPIB sessions
    // succeed with no effect. Arrive runs first so bytes that have arrived by now are discarded
    // too.
    if (port != nullptr && (mask & (VI_READ_BUF_DISCARD | VI_IO_IN_BUF_DISCARD)) != 0) {
        port->Arrive(static_cast<ViUInt32>(AttributeOf(*session, VI_ATTR_ASRL_BAUD)));
        port->input.clear();  // whatever has arrived is gone
    }
    return call.Finish(VI_SUCCESS);
}
