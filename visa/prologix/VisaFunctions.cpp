// The VISA functions of the adapter library (libzvds_prologix.so; VISA32.dll
// on Windows, where VISA32.def gives them the ordinals the plug-ins take them
// by): GPIB instrument sessions GPIB0::n::INSTR over one Prologix-compatible
// adapter. One lock around every call: several sessions, on several threads,
// share the adapter and its bus. The adapter is connected on first need and
// let go when the last session of the process closes.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "Adapter.h"
#include "ModulePath.h"
#include "Sessions.h"
#include "VisaExpression.h"

using namespace zprologix;

namespace {

// The process-wide state behind every exported function, which takes `mutex` before touching the
// other members.
struct Library {
    std::mutex mutex;
    Sessions sessions;
    std::unique_ptr<Adapter> adapter;
    std::string error;  // why there is no adapter
};

Library& L() {
    // A function-local static is initialized once even when several threads make the first call
    // together.
    static Library* library = new Library;  // outlives every static user
    return *library;
}

std::string LibraryFolder() {
    char path[zvds::kModulePathSize];
    // GetModulePath's return value is used as the path length. The folder is the module path cut
    // at its last / or \, or "." when the path has neither.
    std::string folder(path, zvds::GetModulePath(path, sizeof path));
    const size_t slash = folder.find_last_of("/\\");
    return slash == std::string::npos ? "." : folder.substr(0, slash);
}

// The adapter, connected; null with L().error set when it cannot be.
Adapter* Connected(ViStatus& status) {
    Library& l = L();
    // The location is looked up only while no Adapter object exists. Later calls reuse that object
    // and call Connect again on every use.
    if (!l.adapter) {
        Location location;
        // getenv may give null here. A failure leaves its message in l.error and reports
        // VI_ERROR_INTF_NUM_NCONFIG.
        if (!FindLocation(getenv(kEnvironmentName), LibraryFolder(), location, l.error)) {
            status = VI_ERROR_INTF_NUM_NCONFIG;
            return nullptr;
        }
        l.adapter.reset(new Adapter(location));
    }
    status = l.adapter->Connect();
    // Negative VISA statuses are errors, while warnings and success are >= VI_SUCCESS. The Adapter
    // object is kept after a failed Connect.
    if (status < VI_SUCCESS) {
        l.error = l.adapter->Error();
        return nullptr;
    }
    return l.adapter.get();
}

// With the last session gone, the adapter is free for another program.
void LetGoWhenUnused() {
    Library& l = L();
    // Empty counts managers too, so an open resource manager alone keeps the adapter.
    if (l.sessions.Empty()) {
        l.adapter.reset();
    }
}

Clock::time_point Deadline(ViUInt32 timeoutMs) {
    // VI_TMO_INFINITE becomes the largest time_point. Any other value is added to now, so 2000
    // gives a deadline two seconds away.
    if (timeoutMs == VI_TMO_INFINITE) {
        return Clock::time_point::max();
    }
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// What a write or read needs before it moves a byte: its session, a buffer
// for the count, the adapter connected. The count done is 0 until then.
ViStatus Transfer(ViSession vi, const void* buffer, ViUInt32 count, ViUInt32* done,
                  const InstrumentSession*& session, Adapter*& adapter) {
    // Zeroed first, so every failure path reports 0 bytes.
    if (done != nullptr) {
        *done = 0;
    }
    session = L().sessions.Instrument(vi);
    // A null buffer is accepted only with a count of 0.
    if (session == nullptr || (buffer == nullptr && count > 0)) {
        return VI_ERROR_INV_OBJECT;
    }
    ViStatus status = VI_SUCCESS;
    // `adapter` is null whenever the status is an error, and callers use it only after checking
    // the status.
    adapter = Connected(status);
    return status;
}

// `width` is 1 for VI_ATTR_TERMCHAR and 4 for VI_ATTR_TMO_VALUE. Every other attribute here is 2
// wide, which holds VI_TRUE, VI_FALSE and addresses up to 30.
void Put(void* value, ViAttrState state, size_t width) {
    switch (width) {
        case 1:
            *static_cast<ViByte*>(value) = static_cast<ViByte>(state);
            break;
        case 2:
            *static_cast<ViUInt16*>(value) = static_cast<ViUInt16>(state);
            break;
        default:
            *static_cast<ViUInt32*>(value) = static_cast<ViUInt32>(state);
            break;
    }
}

}  // namespace

#if defined(_WIN32)
#define ZPROLOGIX_VISA extern "C"
#else
// On other platforms the visibility attribute exports each function from the shared library.
#define ZPROLOGIX_VISA extern "C" __attribute__((visibility("default")))
#endif

// Opening a manager does not touch the adapter. Connecting waits for the first viOpen, viFindRsrc
// or report.
ZPROLOGIX_VISA ViStatus ZVDS_VISA_CALL viOpenDefaultRM(ViSession* rm) {
    if (rm == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    std::lock_guard<std::mutex> lock(L().mutex);
    *rm = L().sessions.OpenManager();
    return VI_SUCCESS;
}

// The access mode and the open timeout are accepted and ignored.
ZPROLOGIX_VISA ViStatus ZVDS_VISA_CALL viOpen(ViSession rm, ViConstRsrc name, ViAccessMode,
                                              ViUInt32, ViSession* vi) {
    std::lock_guard<std::mutex> lock(L().mutex);
    Library& l = L();
    if (!l.sessions.IsManager(rm) || vi == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    int address = 0;
    // A null name is parsed as "", whose interface is not a known one, so it gives
    // VI_ERROR_INV_RSRC_NAME.
    switch (ParseResource(name != nullptr ? name : "", address)) {
        case ResourceKind::Invalid:
            return VI_ERROR_INV_RSRC_NAME;
        case ResourceKind::Absent:
            return VI_ERROR_RSRC_NFOUND;
        case ResourceKind::Gpib:
            break;
    }
    ViStatus status = VI_SUCCESS;
    Adapter* adapter = Connected(status);
    bool present = false;
    if (adapter != nullptr) {
        // An address where nothing answers fails now, not at the first read.
        status = adapter->Poll(address, present);
    }
    if (status >= VI_SUCCESS && !present) {
        l.error = "nothing answers a serial poll at GPIB address " + std::to_string(address);
        status = VI_ERROR_RSRC_NFOUND;
    }
    if (status < VI_SUCCESS) {
        LetGoWhenUnused();
        return status;
    }
    // A new session starts with a 2000 ms timeout, '\n' as its termination character with
    // termination off, and readdressing on.
    InstrumentSession session;
    session.manager = rm;
    session.address = address;
    *vi = l.sessions.OpenInstrument(session);
    return VI_SUCCESS;
}

ZPROLOGIX_VISA ViStatus ZVDS_VISA_CALL viClose(ViObject vi) {
    std::lock_guard<std::mutex> lock(L().mutex);
    // Closing a manager also erases its sessions and lists, and then the adapter is released if
    // nothing at all is left open.
    if (!L().sessions.Close(vi)) {
        return VI_ERROR_INV_OBJECT;
    }
    LetGoWhenUnused();
    return VI_SUCCESS;
}

ZPROLOGIX_VISA ViStatus ZVDS_VISA_CALL viGetAttribute(ViObject vi, ViAttr attribute, void* value) {
    std::lock_guard<std::mutex> lock(L().mutex);
    const InstrumentSession* s = L().sessions.Instrument(vi);
    if (s == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    ViAttrState state = 0;
    size_t width = 2;
    switch (attribute) {
        case VI_ATTR_INTF_TYPE:
            state = VI_INTF_GPIB;
            break;
        case VI_ATTR_INTF_NUM:
            state = 0;
            break;
        case VI_ATTR_GPIB_PRIMARY_ADDR:
            state = static_cast<ViAttrState>(s->address);
            break;
        case VI_ATTR_TMO_VALUE:
            state = s->timeoutMs;
            width = 4;
            break;
        case VI_ATTR_TERMCHAR:
            state = s->termChar;
            width = 1;
            break;
        case VI_ATTR_TERMCHAR_EN:
            state = s->termCharEnabled ? VI_TRUE : VI_FALSE;
            break;
        case VI_ATTR_GPIB_READDR_EN:
            state = s->readdressing ? VI_TRUE : VI_FALSE;
            break;
        default:
            return VI_ERROR_NSUP_ATTR;
    }
    // With a null `value` the attribute is still checked and success is returned, but nothing is
    // written.
    if (value != nullptr) {
        Put(value, state, width);
    }
    return VI_SUCCESS;
}

ZPROLOGIX_VISA ViStatus ZVDS_VISA_CALL viSetAttribute(ViObject vi, ViAttr attribute,
                                                      ViAttrState value) {
    std::lock_guard<std::mutex> lock(L().mutex);
    InstrumentSession* s = L().sessions.Instrument(vi);
    if (s == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    switch (attribute) {
        case VI_ATTR_INTF_TYPE:
        case VI_ATTR_INTF_NUM:
        case VI_ATTR_GPIB_PRIMARY_ADDR:
            return VI_ERROR_ATTR_READONLY;
        case VI_ATTR_TMO_VALUE:
            // Values that do not fit a ViUInt32 are refused rather than cut.
            if (value > 0xFFFFFFFFu) {
                return VI_ERROR_NSUP_ATTR_STATE;
            }
            s->timeoutMs = static_cast<ViUInt32>(value);
            return VI_SUCCESS;
        case VI_ATTR_TERMCHAR:
            if (value > 0xFF) {
                return VI_ERROR_NSUP_ATTR_STATE;
            }
            s->termChar = static_cast<uint8_t>(value);
            return VI_SUCCESS;
        case VI_ATTR_TERMCHAR_EN:
        case VI_ATTR_GPIB_READDR_EN:
            // Only VI_FALSE (0) and VI_TRUE (1) are taken.
            if (value > 1) {
                return VI_ERROR_NSUP_ATTR_STATE;
            }
            (attribute == VI_ATTR_TERMCHAR_EN ? s->termCharEnabled : s->readdressing) = value != 0;
            return VI_SUCCESS;
        default:
            return VI_ERROR_NSUP_ATTR;
    }
}

ZPROLOGIX_VISA ViStatus ZVDS_VISA_CALL viWrite(ViSession vi, ViConstBuf buffer, ViUInt32 count,
                                               ViUInt32* written) {
    std::lock_guard<std::mutex> lock(L().mutex);
    const InstrumentSession* s = nullptr;
    Adapter* adapter = nullptr;
    ViStatus status = Transfer(vi, buffer, count, written, s, adapter);
    if (status >= VI_SUCCESS) {
        // The adapter gets the whole buffer. After a failure *written stays 0 from Transfer, and
        // after success it is the full count.
        status = adapter->Write(s->address, buffer, count, Deadline(s->timeoutMs));
    }
    if (status >= VI_SUCCESS && written != nullptr) {
        *written = count;
    }
    return status;
}

ZPROLOGIX_VISA ViStatus ZVDS_VISA_CALL viRead(ViSession vi, ViBuf buffer, ViUInt32 count,
                                              ViUInt32* received) {
    std::lock_guard<std::mutex> lock(L().mutex);
    const InstrumentSession* s = nullptr;
    Adapter* adapter = nullptr;
    ViStatus status = Transfer(vi, buffer, count, received, s, adapter);
    if (status < VI_SUCCESS) {
        return status;
    }
    Adapter::ReadRules rules;
    rules.termCharEnabled = s->termCharEnabled;
    rules.termChar = s->termChar;
    size_t got = 0;
    status = adapter->Read(s->address, buffer, count, got, rules, Deadline(s->timeoutMs));
    // `got` is reported even when the status is an error, so a read cut short by a timeout still
    // tells how many bytes arrived.
    if (received != nullptr) {
        *received = static_cast<ViUInt32>(got);
    }
    return status;
}

ZPROLOGIX_VISA ViStatus ZVDS_VISA_CALL viFlush(ViSession vi, ViUInt16 mask) {
    std::lock_guard<std::mutex> lock(L().mutex);
    const InstrumentSession* s = L().sessions.Instrument(vi);
    if (s == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    // Only the two input-discard bits cause any work. Without an Adapter object nothing is
    // buffered, and no connection is made just to discard.
    if ((mask & (VI_READ_BUF_DISCARD | VI_IO_IN_BUF_DISCARD)) == 0 || !L().adapter) {
        return VI_SUCCESS;  // writes are not buffered
    }
    return L().adapter->Discard(s->address, Deadline(s->timeoutMs));
}

ZPROLOGIX_VISA ViStatus ZVDS_VISA_CALL viFindRsrc(ViSession rm, const char* expression,
                                                  ViFindList* list, ViUInt32* count,
                                                  char description[]) {
    std::lock_guard<std::mutex> lock(L().mutex);
    Library& l = L();
    if (list != nullptr) {
        *list = 0;
    }
    if (count != nullptr) {
        *count = 0;
    }
    if (!l.sessions.IsManager(rm)) {
        return VI_ERROR_INV_OBJECT;
    }
    std::regex pattern;
    if (expression == nullptr || !zvds::VisaExpressionToRegex(expression, pattern)) {
        return VI_ERROR_INV_EXPR;
    }
    FindList found;
    found.manager = rm;
    ViStatus status = VI_SUCCESS;
    Adapter* adapter = nullptr;
    // Only the names GPIB0::0::INSTR to GPIB0::30::INSTR are matched against the expression.
    for (int address = 0; address <= 30; ++address) {
        const std::string name = GpibResourceName(address);
        if (!std::regex_match(name, pattern)) {
            continue;  // not asked for: not polled
        }
        // The adapter is connected at the first matching name only, so an expression that matches
        // none gives VI_ERROR_RSRC_NFOUND without connecting.
        if (adapter == nullptr && (adapter = Connected(status)) == nullptr) {
            return status;
        }
        bool present = false;
        // A failed poll ends the whole search, and no list is opened.
        status = adapter->Poll(address, present);
        if (status < VI_SUCCESS) {
            l.error = adapter->Error();
            return status;
        }
        if (present) {
            found.names.push_back(name);
        }
    }
    if (found.names.empty()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    // Example: with addresses 3 and 9 answering, count is 2 and `description` is GPIB0::3::INSTR.
    // viFindNext then gives GPIB0::9::INSTR, and after that VI_ERROR_RSRC_NFOUND.
    zvds::CopyFindName(found.names.front(), description);
    found.next = 1;
    if (count != nullptr) {
        *count = static_cast<ViUInt32>(found.names.size());
    }
    // A null `list` stores nothing and uses up no number.
    if (list != nullptr) {
        *list = l.sessions.OpenFindList(std::move(found));
    }
    return VI_SUCCESS;
}

ZPROLOGIX_VISA ViStatus ZVDS_VISA_CALL viFindNext(ViFindList list, char description[]) {
    std::lock_guard<std::mutex> lock(L().mutex);
    FindList* found = L().sessions.List(list);
    if (found == nullptr) {
        return VI_ERROR_INV_OBJECT;
    }
    // An exhausted list still stays open until viClose.
    if (found->next >= found->names.size()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    zvds::CopyFindName(found->names[found->next++], description);
    return VI_SUCCESS;
}

// Which adapter this library reaches and what it answers to ++ver, or why it
// reaches none, into `text` (cut to `size`, NUL-terminated). 1 when reached.
ZPROLOGIX_VISA int32_t ZVDS_VISA_CALL zvdsPrologixReport(char* text, uint32_t size) {
    std::lock_guard<std::mutex> lock(L().mutex);
    ViStatus status = VI_SUCCESS;
    // This connects even when no session is open, and LetGoWhenUnused below releases the adapter
    // again if nothing else is open.
    const Adapter* adapter = Connected(status);
    std::string report;
    if (adapter != nullptr) {
        report = adapter->Where().Text() + " (named by " + adapter->Where().source +
                 "), which answers ++ver with \"" + adapter->Version() + "\"";
    } else {
        report = L().error;
    }
    LetGoWhenUnused();
    if (text != nullptr && size > 0) {
        // Example: a size of 10 and a 25-character report copy 9 characters and put the NUL at
        // text[9].
        const size_t n = report.size() < size - 1 ? report.size() : size - 1;
        memcpy(text, report.data(), n);
        text[n] = '\0';
    }
    return adapter != nullptr ? 1 : 0;
}
