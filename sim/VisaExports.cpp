// The simulated VISA library: the VISA functions over instrument models, with
// per-session attributes, read termination as vendor libraries do it, serial
// ports as byte streams, a transcript of every call and injected faults.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

#include "Bench.h"
#include "Resources.h"
#include "SerialPort.h"
#include "Text.h"

namespace zsim {

namespace {

// One row of the attribute table: width picks how many bytes viGetAttribute stores, initial seeds
// each new session, onlyFor limits the row to one interface type, and readOnly makes
// viSetAttribute refuse it.
struct AttributeInfo {
    ViAttr attribute;
    size_t width;  // bytes that viGetAttribute writes
    ViAttrState initial;
    ViUInt16 onlyFor;  // 0: every interface
    bool readOnly;
};

// Defaults as vendor libraries set them for a new session.
const AttributeInfo kAttributes[] = {
    {VI_ATTR_INTF_TYPE, 2, 0, 0, true},
    {VI_ATTR_INTF_NUM, 2, 0, 0, true},
    {VI_ATTR_TMO_VALUE, 4, 2000, 0, false},
    {VI_ATTR_TERMCHAR, 1, '\n', 0, false},
    {VI_ATTR_TERMCHAR_EN, 2, VI_FALSE, 0, false},
    {VI_ATTR_GPIB_READDR_EN, 2, VI_TRUE, VI_INTF_GPIB, false},
    {VI_ATTR_ASRL_BAUD, 4, 9600, VI_INTF_ASRL, false},
    {VI_ATTR_ASRL_DATA_BITS, 2, 8, VI_INTF_ASRL, false},
    {VI_ATTR_ASRL_PARITY, 2, VI_ASRL_PAR_NONE, VI_INTF_ASRL, false},
    {VI_ATTR_ASRL_STOP_BITS, 2, VI_ASRL_STOP_ONE, VI_INTF_ASRL, false},
    {VI_ATTR_ASRL_FLOW_CNTRL, 2, VI_ASRL_FLOW_NONE, VI_INTF_ASRL, false},
    {VI_ATTR_ASRL_END_IN, 2, VI_ASRL_END_TERMCHAR, VI_INTF_ASRL, false},
};

// Linear search over the fixed table; null for an attribute the simulator does not know, which
// LookUpAttribute turns into VI_ERROR_NSUP_ATTR.
const AttributeInfo* FindAttribute(ViAttr attribute) {
    for (const AttributeInfo& info : kAttributes) {
        if (info.attribute == attribute) {
            return &info;
        }
    }
    return nullptr;
}

// One open handle: either a resource manager (isManager, no resource) or an instrument session
// tied to the manager that opened it, with its canonical resource, interface, attribute values and
// the last bytes written, which read and flush faults match against.
struct Session {
    bool isManager = false;
    ViSession manager = 0;
    std::string resource;
    ViUInt16 intfType = 0;
    ViUInt16 intfNum = 0;
    std::map<ViAttr, ViAttrState> attributes;
    std::string lastWrite;
};

struct ArmedFault {
    // seen counts the calls this fault has matched; the fault fires on the call that brings seen
    // to fault.nth.
    Fault fault;
    int seen = 0;
};

struct State {
    // Every access to the state holds this mutex; being recursive, it lets a thread that holds it
    // through Lock() still make VISA calls, which lock it again.
    std::recursive_mutex mutex;
    // Keyed by canonical resource; ResourceNames lists these keys.
    std::map<std::string, std::shared_ptr<Instrument>> instruments;
    std::map<std::string, SerialPort> ports;  // the serial resources among them
    // Incremented where a read returns VI_ERROR_TMO from the simulated line or an empty outbox,
    // and for an injected timeout on a serial port.
    int timeouts = 0;
    // Managers and instrument sessions alike, keyed by handle.
    std::map<ViSession, Session> sessions;
    std::vector<CallRecord> transcript;
    std::vector<ArmedFault> faults;
    // Shared by sessions, managers and NewObjectNumber and only ever incremented, so a handle is
    // never handed out twice; Reset does not rewind it.
    ViSession nextSession = 0x100;
    // Counts successful viOpenDefaultRM calls; Reset leaves it as it is.
    int managerOpens = 0;
    bool recording = true;
    std::vector<std::string> writes;
};

// A function-local static is initialised once even when the first calls race, so every caller gets
// the same object.
State& S() {
    static State* state = new State;  // outlives every static user
    return *state;
}

// The meeting of viOpenDefaultRM callers (HoldDefaultRMOpens). Apart from
// the simulator's lock, which a waiting caller must not hold.
struct Rendezvous {
    std::mutex mutex;
    std::condition_variable met;
    int expected = 0;  // callers still to hold; 0: none held
    int arrived = 0;
    // Bumped whenever a meeting ends, complete or abandoned; a waiter compares it with the value
    // it saw on arrival, so a meeting set up later cannot be mistaken for its own.
    int generation = 0;
};

Rendezvous& R() {
    static Rendezvous* rendezvous = new Rendezvous;
    return *rendezvous;
}

// Holds a viOpenDefaultRM caller until the number set by HoldDefaultRMOpens has arrived, so those
// calls go on together; with no meeting set it returns at once. After HoldDefaultRMOpens(3), the
// first two callers wait and the third ends the meeting and wakes them.
void MeetOtherOpeners() {
    Rendezvous& r = R();
    std::unique_lock<std::mutex> lock(r.mutex);
    if (r.expected == 0) {
        return;
    }
    const int generation = r.generation;
    // The last expected arrival closes the meeting: clearing expected lets later callers pass
    // straight through, and the new generation releases the waiters.
    if (++r.arrived == r.expected) {
        r.expected = 0;
        ++r.generation;
        r.met.notify_all();
        return;
    }
    // Only a test that gets fewer callers than it asked for ever waits this long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The predicate ignores spurious wakeups; if the deadline passes first, this caller ends the
    // meeting itself, which releases the other waiters too.
    if (!r.met.wait_until(lock, deadline, [&] { return r.generation != generation; })) {
        r.expected = 0;  // give up the meeting: let everyone through
        ++r.generation;
        r.met.notify_all();
    }
}

// "gpib0::5::instr" -> "GPIB0::5"; "GPIB::5" -> "GPIB0::5".
std::string CanonicalResource(const std::string& name) {
    // Upper-cased first so the suffix and prefix tests ignore case; a name that is only "::INSTR"
    // keeps it, since removal needs more than the suffix.
    std::string text = Upper(name);
    const std::string suffix = "::INSTR";
    if (text.size() > suffix.size() &&
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
        text.erase(text.size() - suffix.size());
    }
    // A board number 0 is inserted only where the prefix is followed directly by "::": "GPIB::5"
    // becomes "GPIB0::5", while "GPIB1::5" and "GPIB-VXI0::1" are left alone.
    for (const char* prefix : {"GPIB", "ASRL", "TCPIP", "USB", "VXI", "PXI"}) {
        const size_t n = strlen(prefix);
        if (text.compare(0, n, prefix) == 0 && text.compare(n, 2, "::") == 0) {
            text.insert(n, "0");
        }
    }
    return text;
}

bool InterfaceOf(const std::string& canonical, ViUInt16& type, ViUInt16& number) {
    struct Prefix {
        const char* text;
        ViUInt16 type;
    };
    // GPIB-VXI comes before GPIB because both match by prefix and the first match wins.
    const Prefix prefixes[] = {{"GPIB-VXI", VI_INTF_GPIB_VXI},
                               {"GPIB", VI_INTF_GPIB},
                               {"ASRL", VI_INTF_ASRL},
                               {"TCPIP", VI_INTF_TCPIP},
                               {"USB", VI_INTF_USB},
                               {"VXI", VI_INTF_VXI},
                               {"PXI", VI_INTF_PXI}};
    for (const Prefix& p : prefixes) {
        const size_t n = strlen(p.text);
        if (canonical.compare(0, n, p.text) == 0) {
            type = p.type;
            // atoi reads the digits just after the prefix: "GPIB0::5" gives 0, "ASRL3" gives 3,
            // and no digits give 0.
            number = static_cast<ViUInt16>(atoi(canonical.c_str() + n));
            return true;
        }
    }
    return false;
}

void Record(State& s, CallRecord record) {
    if (s.recording) {
        s.transcript.push_back(std::move(record));
    }
}

// The armed fault that applies to this call, if any (counts it either way).
const Fault* TakeFault(State& s, Call call, const std::string& message, ViAttr attribute) {
    // Faults are checked in arming order; each matching one counts this call until one reaches its
    // nth and fires, and the faults after it are not counted for this call. An empty command or a
    // zero attribute matches anything.
    for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
        const Fault& f = it->fault;
        if (f.call != call) {
            continue;
        }
        if (!f.command.empty() && message.find(f.command) == std::string::npos) {
            continue;
        }
        if (f.attribute != 0 && f.attribute != attribute) {
            continue;
        }
        // seen starts at 0 and is incremented before the test, so a fault with nth below 1 never
        // fires.
        if (++it->seen == f.nth) {
            // The fault is copied into a per-thread slot before it is erased, so the returned
            // pointer stays valid after the erase, until this thread's next firing.
            static thread_local Fault fired;
            fired = f;
            s.faults.erase(it);
            return &fired;
        }
    }
    return nullptr;
}

// The pointer stays valid until that entry is erased, since std::map never moves its elements.
Session* Find(State& s, ViObject vi) {
    auto it = s.sessions.find(vi);
    return it == s.sessions.end() ? nullptr : &it->second;
}

// Null for non-serial sessions, so their I/O goes through the instrument's message queue instead.
SerialPort* PortOf(State& s, const Session& session) {
    if (session.intfType != VI_INTF_ASRL) {
        return nullptr;
    }
    auto it = s.ports.find(session.resource);
    return it == s.ports.end() ? nullptr : &it->second;
}

Instrument* InstrumentOf(State& s, const Session& session) {
    auto it = s.instruments.find(session.resource);
    return it == s.instruments.end() ? nullptr : it->second.get();
}

// 0 for an attribute the session lacks, such as ASRL_BAUD on a GPIB session.
ViAttrState AttributeOf(const Session& session, ViAttr attribute) {
    auto it = session.attributes.find(attribute);
    return it == session.attributes.end() ? 0 : it->second;
}

// The session and the description of one of its attributes; a status when
// there is no such session or the session has no such attribute.
ViStatus LookUpAttribute(State& s, ViObject vi, ViAttr attribute, Session*& session,
                         const AttributeInfo*& info) {
    session = Find(s, vi);
    if (session == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    info = FindAttribute(attribute);
    // An attribute known to the table but limited to another interface is absent from the
    // session's map, so it too gets VI_ERROR_NSUP_ATTR.
    if (info == nullptr || session->attributes.count(attribute) == 0) {
        return VI_ERROR_NSUP_ATTR;
    }
    return VI_SUCCESS;
}

// One VISA call: holds the simulator's lock for the call, and adds the
// call's record to the transcript when it finishes with its status.
class CallScope {
public:
    // state is declared before m_lock, so S() is bound before the lock is taken; the lock is
    // released only when the scope object is destroyed, after Finish.
    CallScope(Call call, ViSession session) : state(S()), m_lock(state.mutex), record{} {
        record.call = call;
        record.session = session;
    }
    // A return that skips Finish leaves no transcript record; Record receives a copy, so changes
    // made to record afterwards are not recorded.
    ViStatus Finish(ViStatus status) {
        record.status = status;
        Record(state, record);
        return status;
    }

    State& state;

private:
    std::lock_guard<std::recursive_mutex> m_lock;

public:
    CallRecord record;
};

// A read on a serial port: the port's input as a byte stream. Faults act on
// what has arrived: a failed read loses it, a short one keeps its first bytes.
ViStatus ReadSerial(State& s, Session& session, SerialPort& port, ViBuf buffer, ViUInt32 count,
                    ViUInt32* received, CallRecord& r) {
    // Arrive is given the session's VI_ATTR_ASRL_BAUD and runs before the fault check, so a fault
    // acts on port.input as Arrive leaves it.
    port.Arrive(static_cast<ViUInt32>(AttributeOf(session, VI_ATTR_ASRL_BAUD)));
    // Read faults match the session's last write, so a fault armed for a command hits the read of
    // that command's answer.
    if (const Fault* f = TakeFault(s, Call::Read, session.lastWrite, 0)) {
        switch (f->kind) {
            case FaultKind::Status:
                port.input.clear();
                if (f->status == VI_ERROR_TMO) {
                    ++s.timeouts;
                }
                return f->status;
            case FaultKind::Empty:
                port.input.clear();
                return VI_SUCCESS;
            case FaultKind::Short:
                // Short with keep 4 cuts 10 waiting bytes to 4, and leaves 3 waiting bytes as they
                // are; Replace puts its replacement in place of everything that arrived.
                if (port.input.size() > f->keep) {
                    port.input.resize(f->keep);
                }
                break;
            case FaultKind::Replace:
                port.input = f->replacement;
                break;
        }
    }
    // The termination character ends a read when END_IN says so, and also
    // when TERMCHAR_EN is set.
    const bool stopAtTermChar = AttributeOf(session, VI_ATTR_ASRL_END_IN) == VI_ASRL_END_TERMCHAR ||
                                AttributeOf(session, VI_ATTR_TERMCHAR_EN) != VI_FALSE;
    const char termChar = static_cast<char>(AttributeOf(session, VI_ATTR_TERMCHAR));
    // port.Read fills r.data, so the transcript records the same bytes that are copied to the
    // caller.
    const ViStatus status = port.Read(count, stopAtTermChar, termChar, r.data);
    if (buffer != nullptr) {
        memcpy(buffer, r.data.data(), r.data.size());
    }
    if (received != nullptr) {
        *received = static_cast<ViUInt32>(r.data.size());
    }
    if (status == VI_ERROR_TMO) {
        ++s.timeouts;
    }
    return status;
}

}  // namespace

// The VISA function name of each call; "?" only for a value outside the enumeration.
const char* CallName(Call call) {
    switch (call) {
        case Call::OpenDefaultRM:
            return "viOpenDefaultRM";
        case Call::Open:
            return "viOpen";
        case Call::Close:
            return "viClose";
        case Call::GetAttribute:
            return "viGetAttribute";
        case Call::SetAttribute:
            return "viSetAttribute";
        case Call::Read:
            return "viRead";
        case Call::Write:
            return "viWrite";
        case Call::Flush:
            return "viFlush";
    }
    return "?";
}

// Lets a test hold the simulator's lock across several steps: VISA calls on other threads wait,
// while calls on this thread still go through the recursive mutex. Each Lock needs one Unlock.
void Lock() {
    S().mutex.lock();
}
void Unlock() {
    S().mutex.unlock();
}

// Returns the simulator to its starting state between tests, apart from resource managers,
// managerOpens, nextSession and the rendezvous, none of which are touched here.
void Reset() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.instruments.clear();
    s.ports.clear();
    s.timeouts = 0;
    // Resource managers live as long as the process, as in a real library:
    // a plug-in keeps its own open from one test to the next. Session numbers
    // are never reused, so a stale handle never meets a new session.
    for (auto it = s.sessions.begin(); it != s.sessions.end();) {
        it = it->second.isManager ? std::next(it) : s.sessions.erase(it);
    }
    s.transcript.clear();
    s.faults.clear();
    s.writes.clear();
    s.recording = true;
    // Command logging goes back on, matching recording = true.
    Instrument::LogCommands(true);
}

void AddInstrument(const std::string& resource, std::shared_ptr<Instrument> instrument) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    const std::string canonical = CanonicalResource(resource);
    ViUInt16 type = 0, number = 0;
    // Any ASRL resource is routed to AddSerialInstrument with a line-feed terminator and the
    // default baud, so every serial instrument gets a port as well as an instrument entry.
    if (InterfaceOf(canonical, type, number) && type == VI_INTF_ASRL) {
        AddSerialInstrument(canonical, std::move(instrument), Terminator::Lf);
        return;
    }
    s.instruments[canonical] = std::move(instrument);
}

void AddSerialInstrument(const std::string& resource, std::shared_ptr<Instrument> instrument,
                         Terminator terminator, ViUInt32 baud) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    const std::string canonical = CanonicalResource(resource);
    SerialPort port;
    // instrument is read here before it is moved into the map below; swapping the two would hand
    // the line an empty pointer.
    port.line = std::make_shared<SerialLine>(instrument, terminator);
    port.baud = baud;
    // The port carries the byte stream that reads and writes use, while the instruments entry lets
    // viOpen find the resource; adding the same name again replaces both.
    s.ports[canonical] = std::move(port);
    s.instruments[canonical] = std::move(instrument);
}

// Open sessions to the resource stay open: their reads then time out, and their writes report
// success but reach nothing.
void RemoveInstrument(const std::string& resource) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.instruments.erase(CanonicalResource(resource));
    s.ports.erase(CanonicalResource(resource));
}

int TimeoutCount() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.timeouts;
}

std::vector<CallRecord> Transcript() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.transcript;
}

void ClearTranscript() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.transcript.clear();
    s.writes.clear();
}

void SetRecording(bool on) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.recording = on;
    Instrument::LogCommands(on);
}

std::vector<std::string> Writes() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.writes;
}

void ArmFault(const Fault& fault) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // Faults are kept in arming order and each fires at most once; arming the same fault twice
    // gives two separate counters.
    s.faults.push_back(ArmedFault{fault, 0});
}

void ClearFaults() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.faults.clear();
}

bool IsOpen(ViSession session) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return Find(s, session) != nullptr;
}

int OpenInstrumentSessions() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return static_cast<int>(std::count_if(s.sessions.begin(), s.sessions.end(),
                                          [](const auto& e) { return !e.second.isManager; }));
}

int OpenResourceManagers() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return static_cast<int>(std::count_if(s.sessions.begin(), s.sessions.end(),
                                          [](const auto& e) { return e.second.isManager; }));
}

// Sets up a meeting for the next `callers` viOpenDefaultRM calls; a value of 1 or less turns the
// meeting off.
void HoldDefaultRMOpens(int callers) {
    Rendezvous& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.expected = callers > 1 ? callers : 0;
    r.arrived = 0;
}

// arrived is not cleared when a meeting ends, so afterwards it still tells how many callers came.
int HeldDefaultRMOpens() {
    Rendezvous& r = R();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.arrived;
}

// Bytes already in the port's input plus those the line still holds; 0 for a resource with no
// port, including every non-serial one.
size_t PendingSerialInput(const std::string& resource) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    auto it = s.ports.find(CanonicalResource(resource));
    if (it == s.ports.end()) {
        return 0;
    }
    return it->second.input.size() + it->second.line->Pending();
}

int DefaultRMOpenCount() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.managerOpens;
}

// Reads an attribute without making a VISA call, so nothing is recorded and no fault can fire.
bool SessionAttribute(ViSession session, ViAttr attribute, ViAttrState& value) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Session* found = Find(s, session);
    if (found == nullptr || found->attributes.count(attribute) == 0) {
        return false;
    }
    value = found->attributes[attribute];
    return true;
}

std::vector<std::string> ResourceNames() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    std::vector<std::string> names;
    for (const auto& entry : s.instruments) {
        names.push_back(entry.first);  // a std::map: already sorted
    }
    return names;
}

bool IsResourceManager(ViObject vi) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    const Session* session = Find(s, vi);
    return session != nullptr && session->isManager;
}

// Draws from the same counter as sessions, so an object numbered here never shares a number with a
// session handle.
ViObject NewObjectNumber() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.nextSession++;
}

}  // namespace zsim

using namespace zsim;

// The VISA functions with the VISA calling convention; on Windows their names
// and ordinals come from VISA32.def.
#if defined(_WIN32)
#define ZSIM_VISA extern "C"
#else
// Default visibility keeps these symbols exported even where the build hides others by default.
#define ZSIM_VISA extern "C" __attribute__((visibility("default")))
#endif

ZSIM_VISA ViStatus ZVDS_VISA_CALL viOpenDefaultRM(ViSession* rm) {
    // The meeting comes before CallScope takes the simulator's lock, so a waiting caller does not
    // keep the others from arriving.
    MeetOtherOpeners();
    CallScope call(Call::OpenDefaultRM, 0);
    State& s = call.state;
    CallRecord& r = call.record;
    // The fault is checked before rm, and a failed call creates no session and adds nothing to
    // managerOpens.
    if (const Fault* f = TakeFault(s, Call::OpenDefaultRM, "", 0)) {
        return call.Finish(f->status);
    }
    if (rm == nullptr) {
        return call.Finish(VI_ERROR_INV_OBJECT);
    }
    // Each successful call gets a new manager and earlier ones stay open, so each caller closes
    // its own.
    const ViSession id = s.nextSession++;
    Session session;
    session.isManager = true;
    s.sessions[id] = session;
    ++s.managerOpens;
    *rm = id;
    r.session = id;
    return call.Finish(VI_SUCCESS);
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viOpen(ViSession rm, ViConstRsrc name, ViAccessMode, ViUInt32,
                                         ViSession* vi) {
    CallScope call(Call::Open, 0);
    State& s = call.state;
    CallRecord& r = call.record;
    r.resource = name ? name : "";
    // The fault check comes first, so an armed fault fires even for a bad manager or name; it
    // matches the resource name as given, before it is made canonical.
    if (const Fault* f = TakeFault(s, Call::Open, r.resource, 0)) {
        return call.Finish(f->status);
    }
    Session* manager = Find(s, rm);
    if (manager == nullptr || !manager->isManager) {
        return call.Finish(VI_ERROR_INV_OBJECT);
    }
    if (vi == nullptr) {
        return call.Finish(VI_ERROR_INV_OBJECT);
    }
    const std::string canonical = CanonicalResource(r.resource);
    Session session;
    // A name without a known interface prefix, or a null name, gets VI_ERROR_INV_RSRC_NAME; a
    // well-formed name that no instrument was added under gets VI_ERROR_RSRC_NFOUND.
    if (canonical.empty() || !InterfaceOf(canonical, session.intfType, session.intfNum)) {
        return call.Finish(VI_ERROR_INV_RSRC_NAME);
    }
    if (s.instruments.count(canonical) == 0) {
        return call.Finish(VI_ERROR_RSRC_NFOUND);
    }
    session.manager = rm;
    // The transcript records the opening manager's handle as the call's value.
    r.value = rm;
    session.resource = canonical;
    // Only rows for every interface or for this session's interface are copied, so a GPIB session
    // has READDR_EN but no ASRL attributes; the two read-only rows then get the real type and
    // board number.
    for (const AttributeInfo& info : kAttributes) {
        if (info.onlyFor == 0 || info.onlyFor == session.intfType) {
            session.attributes[info.attribute] = info.initial;
        }
    }
    session.attributes[VI_ATTR_INTF_TYPE] = session.intfType;
    session.attributes[VI_ATTR_INTF_NUM] = session.intfNum;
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
    Session* session = Find(s, vi);
    if (session == nullptr) {
        // A handle that is no session may still be a find list; CloseFindList decides between
        // success and VI_ERROR_INV_OBJECT.
        return call.Finish(CloseFindList(vi) ? VI_SUCCESS : VI_ERROR_INV_OBJECT);
    }
    if (session->isManager) {
        // Closing a resource manager closes every session opened through it.
        for (auto it = s.sessions.begin(); it != s.sessions.end();) {
            it = (it->second.manager == vi) ? s.sessions.erase(it) : std::next(it);
        }
    }
    // The handle itself is erased last; the loop above never erases a manager, since a manager's
    // own manager field stays 0.
    s.sessions.erase(vi);
    return call.Finish(VI_SUCCESS);
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viGetAttribute(ViObject vi, ViAttr attribute, void* value) {
    CallScope call(Call::GetAttribute, vi);
    State& s = call.state;
    CallRecord& r = call.record;
    r.attribute = attribute;
    if (const Fault* f = TakeFault(s, Call::GetAttribute, "", attribute)) {
        return call.Finish(f->status);
    }
    Session* session = nullptr;
    const AttributeInfo* info = nullptr;
    // LookUpAttribute returns a nonzero status on failure, which ends the call here.
    if (const ViStatus status = LookUpAttribute(s, vi, attribute, session, info)) {
        return call.Finish(status);
    }
    r.value = session->attributes[attribute];
    if (value != nullptr) {
        // The table width decides how many bytes are stored: 1 for TERMCHAR, 2 for the 16-bit
        // attributes, 4 otherwise; a null value pointer still succeeds and the value is still
        // recorded.
        switch (info->width) {
            case 1:
                *static_cast<ViByte*>(value) = static_cast<ViByte>(r.value);
                break;
            case 2:
                *static_cast<ViUInt16*>(value) = static_cast<ViUInt16>(r.value);
                break;
            default:
                *static_cast<ViUInt32*>(value) = static_cast<ViUInt32>(r.value);
                break;
        }
    }
    return call.Finish(VI_SUCCESS);
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viSetAttribute(ViObject vi, ViAttr attribute, ViAttrState value) {
    CallScope call(Call::SetAttribute, vi);
    State& s = call.state;
    CallRecord& r = call.record;
    r.attribute = attribute;
    r.value = value;
    if (const Fault* f = TakeFault(s, Call::SetAttribute, "", attribute)) {
        return call.Finish(f->status);
    }
    Session* session = nullptr;
    const AttributeInfo* info = nullptr;
    if (const ViStatus status = LookUpAttribute(s, vi, attribute, session, info)) {
        return call.Finish(status);
    }
    if (info->readOnly) {
        return call.Finish(VI_ERROR_ATTR_READONLY);
    }
    // Booleans take only 0 or 1; other attributes are bounded by their width, TERMCHAR to 0xFF and
    // 16-bit ones to 0xFFFF, while 4-byte ones take any value. TERMCHAR 0x10A fails with
    // VI_ERROR_NSUP_ATTR_STATE.
    const bool isBoolean = attribute == VI_ATTR_TERMCHAR_EN || attribute == VI_ATTR_GPIB_READDR_EN;
    if ((isBoolean && value > 1) || (info->width == 1 && value > 0xFF) ||
        (info->width == 2 && !isBoolean && value > 0xFFFF)) {
        return call.Finish(VI_ERROR_NSUP_ATTR_STATE);
    }
    session->attributes[attribute] = value;
    return call.Finish(VI_SUCCESS);
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viWrite(ViSession vi, ViConstBuf buffer, ViUInt32 count,
                                          ViUInt32* written) {
    CallScope call(Call::Write, vi);
    State& s = call.state;
    CallRecord& r = call.record;
    // The bytes are recorded before any check, so even a rejected write shows them in the
    // transcript.
    r.count = count;
    if (buffer != nullptr) {
        r.data.assign(reinterpret_cast<const char*>(buffer), count);
    }
    if (written != nullptr) {
        *written = 0;
    }
    Session* session = Find(s, vi);
    if (session == nullptr || session->isManager) {
        return call.Finish(VI_ERROR_INV_OBJECT);
    }
    // The session is checked before the fault, so a write on a bad handle never counts toward a
    // fault's nth.
    if (const Fault* f = TakeFault(s, Call::Write, r.data, 0)) {
        return call.Finish(f->status);  // the instrument never saw it
    }
    // Set only for writes that got past fault injection; read and flush faults match against it.
    session->lastWrite = r.data;
    // Serial sessions feed the port at the session's baud, while others hand the whole message to
    // the instrument; either way the bytes go to writes while recording is on.
    if (SerialPort* port = PortOf(s, *session)) {
        if (s.recording) {
            s.writes.push_back(r.data);
        }
        port->Write(r.data, static_cast<ViUInt32>(AttributeOf(*session, VI_ATTR_ASRL_BAUD)));
    } else if (Instrument* instrument = InstrumentOf(s, *session)) {
        if (s.recording) {
            s.writes.push_back(r.data);
        }
        instrument->Receive(r.data);
    }
    // count is reported as written even when no port or instrument took the bytes.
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
    if (received != nullptr) {
        *received = 0;
    }
    Session* session = Find(s, vi);
    if (session == nullptr || session->isManager) {
        return call.Finish(VI_ERROR_INV_OBJECT);
    }
    // Serial ports take their own path, which applies faults and termination to a byte stream
    // instead of the message queue below.
    if (SerialPort* port = PortOf(s, *session)) {
        return call.Finish(ReadSerial(s, *session, *port, buffer, count, received, r));
    }
    Instrument* instrument = InstrumentOf(s, *session);
    // Each outbox entry is one reply message, and reads consume the front one.
    std::deque<std::string>* outbox = instrument ? &instrument->Outbox() : nullptr;
    // The fault is taken before the outbox is checked, so a read fault fires and is used up even
    // when no reply is waiting.
    if (const Fault* f = TakeFault(s, Call::Read, session->lastWrite, 0)) {
        const bool pending = outbox != nullptr && !outbox->empty();
        switch (f->kind) {
            case FaultKind::Status:
                if (pending) {
                    outbox->pop_front();  // the answer never arrived
                }
                return call.Finish(f->status);
            case FaultKind::Empty:
                // An emptied front message is then read as zero bytes ending with END, and popped.
                if (pending) {
                    outbox->front().clear();
                }
                break;
            case FaultKind::Short:
                if (pending && outbox->front().size() > f->keep) {
                    outbox->front().resize(f->keep);
                }
                break;
            case FaultKind::Replace:
                // With no reply waiting, Replace makes one appear, so a query the instrument
                // ignored can still be answered.
                if (pending) {
                    outbox->front() = f->replacement;
                } else if (outbox != nullptr) {
                    outbox->push_back(f->replacement);
                }
                break;
        }
    }
    // Also reached for a removed instrument, where outbox is null.
    if (outbox == nullptr || outbox->empty()) {
        ++s.timeouts;
        return call.Finish(VI_ERROR_TMO);  // nothing to say: the read times out
    }
    const bool serial = session->intfType == VI_INTF_ASRL;
    // A serial session stops at the termination character only under END_IN; other interfaces stop
    // only when TERMCHAR_EN is set.
    const bool stopAtTermChar =
        serial ? AttributeOf(*session, VI_ATTR_ASRL_END_IN) == VI_ASRL_END_TERMCHAR
               : AttributeOf(*session, VI_ATTR_TERMCHAR_EN) != VI_FALSE;
    const char termChar = static_cast<char>(AttributeOf(*session, VI_ATTR_TERMCHAR));

    // A reference into the front of the deque; it stays valid until the pop_front below.
    std::string& message = outbox->front();
    size_t n = 0;
    ViStatus status = VI_SUCCESS;
    // Each pass checks END at the message's end (non-serial), then the caller's count, then a
    // serial line's missing END, then the termination character after taking the byte. "1.5\n7\n"
    // with '\n' enabled and count 100 stops after 4 bytes with VI_SUCCESS_TERM_CHAR; with count 2
    // it returns "1." with VI_SUCCESS_MAX_CNT; "OK" with count 2 returns VI_SUCCESS, since END is
    // checked before the count.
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
            status = VI_ERROR_TMO;  // a serial line has no END: it waits in vain
            break;
        }
        const char c = message[n++];
        if (stopAtTermChar && c == termChar) {
            status = VI_SUCCESS_TERM_CHAR;
            break;
        }
    }
    if (buffer != nullptr) {
        memcpy(buffer, message.data(), n);
    }
    r.data.assign(message.data(), n);
    if (received != nullptr) {
        *received = static_cast<ViUInt32>(n);
    }
    // A fully read message leaves the queue; a partial one keeps only its unread rest, so the next
    // read continues mid-message.
    if (n == message.size()) {
        outbox->pop_front();
    } else {
        message.erase(0, n);
    }
    if (status == VI_ERROR_TMO) {
        ++s.timeouts;
    }
    return call.Finish(status);
}

ZSIM_VISA ViStatus ZVDS_VISA_CALL viFlush(ViSession vi, ViUInt16 mask) {
    CallScope call(Call::Flush, vi);
    State& s = call.state;
    call.record.value = mask;
    Session* session = Find(s, vi);
    if (session == nullptr || session->isManager) {
        return call.Finish(VI_ERROR_INV_OBJECT);
    }
    // Flush faults match the last write, as read faults do.
    if (const Fault* f = TakeFault(s, Call::Flush, session->lastWrite, 0)) {
        return call.Finish(f->status);
    }
    SerialPort* port = PortOf(s, *session);
    // Only the read-side discard bits act, and only on serial ports; Arrive runs first, so the
    // bytes it moves into input are discarded with the rest. Other masks and non-serial sessions
    // succeed without effect.
    if (port != nullptr && (mask & (VI_READ_BUF_DISCARD | VI_IO_IN_BUF_DISCARD)) != 0) {
        port->Arrive(static_cast<ViUInt32>(AttributeOf(*session, VI_ATTR_ASRL_BAUD)));
        port->input.clear();  // whatever has arrived is gone
    }
    return call.Finish(VI_SUCCESS);
}
