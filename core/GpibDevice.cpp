/*
 * Wraps one VISA session for a single exported call. Text commands go out through WriteParts.
 * Binary reads go through BinaryRead, which turns the termination character off around the
 * transfer (and, on a serial line, end-on-termination-character too) and then restores it. A
 * failure raises a CGpibException, and the last VISA status stays in m_status. Connect opens and
 * configures a new session; Attach and Detach let later calls reuse a session by its integer
 * handle without closing it, and all opens share one process-wide default resource manager.
 */
#include "GpibDevice.h"

#include <atomic>
#include <cstring>

#include "GpibException.h"
#include "Messages.h"
#include "VisaBinding.h"

namespace zvds {

namespace {
// Zero until the first successful open; only EnsureDefaultResourceManager stores into it, and only
// by replacing zero.
std::atomic<ViSession> g_defaultRM{0};
}

ViSession DefaultResourceManager() {
    return g_defaultRM.load(std::memory_order_acquire);
}

void EnsureDefaultResourceManager() {
    if (g_defaultRM.load(std::memory_order_acquire) != 0) {
        return;
    }
    ViSession rm = 0;
    // A failed open leaves the global at zero, so a later Open tries again.
    if (visa::OpenDefaultRM(&rm) < VI_SUCCESS || rm == 0) {
        return;  // the viOpen that follows fails and reports 1220
    }
    ViSession expected = 0;
    // Two threads may each open a manager, but only the one whose compare-exchange swaps zero for
    // its session keeps it.
    if (!g_defaultRM.compare_exchange_strong(expected, rm, std::memory_order_acq_rel)) {
        visa::Close(rm);  // another thread was first; keep one manager only
    }
}

}  // namespace zvds

using namespace zvds;

// m_intfType starts at 0, so IsSerial is false until OpenResource or Attach learns the interface
// type.
CGpibDevice::CGpibDevice() : m_session(0), m_status(VI_SUCCESS), m_intfType(0), m_intfNum(0) {}

CGpibDevice::~CGpibDevice() = default;

void CGpibDevice::RequireSession() {
    if (m_session == 0) {
        ThrowGpibException(this, kMsgNotInitialized);
    }
}

ViStatus CGpibDevice::WriteParts(const char* first, size_t firstLength, const char* second,
                                 size_t secondLength) {
    RequireSession();
    // Serial lines end every command with a line feed; GPIB sends the text as it is.
    const bool serial = IsSerial();
    if (serial) {
        DiscardPendingInput();
    }
    // Example: "WAV OUT " (8 bytes) and "C1" (2 bytes) on a serial line give length 11, with the
    // line feed at index 10.
    const size_t length = firstLength + secondLength + (serial ? 1 : 0);
    const char* data = first;
    char local[512];
    std::string heap;
    // A single command on GPIB needs no joining and is sent from the caller's buffer as it is.
    if (secondLength > 0 || serial) {
        char* joined = local;
        // Commands of up to 512 bytes are joined on the stack; longer ones use the heap string.
        if (length > sizeof(local)) {
            heap.resize(length);
            joined = &heap[0];
        }
        memcpy(joined, first, firstLength);
        if (secondLength > 0) {
            memcpy(joined + firstLength, second, secondLength);
        }
        if (serial) {
            joined[length - 1] = '\n';
        }
        data = joined;
    }
    ViUInt32 written = 0;
    m_status = visa::Write(m_session, reinterpret_cast<ViConstBuf>(data),
                           static_cast<ViUInt32>(length), &written);
    if (m_status < VI_SUCCESS) {
        ThrowGpibException(this, kMsgWriteFailed);
    }
    return m_status;
}

ViStatus CGpibDevice::WriteString(const std::string& command) {
    return WriteParts(command.data(), command.size(), nullptr, 0);
}

ViStatus CGpibDevice::WriteString(const char* command) {
    return WriteParts(command, strlen(command), nullptr, 0);
}

ViStatus CGpibDevice::WriteJoined(const char* first, const char* second) {
    // A null second text counts as empty.
    return WriteParts(first, strlen(first), second, second ? strlen(second) : 0);
}

ViStatus CGpibDevice::SetTermCharEnabled(bool enabled) {
    m_status = visa::SetAttribute(m_session, VI_ATTR_TERMCHAR_EN, enabled ? VI_TRUE : VI_FALSE);
    return m_status;
}

ViStatus CGpibDevice::WriteBytes(const void* data, int32_t count) {
    RequireSession();
    SetTermCharEnabled(false);
    ViUInt32 written = 0;
    const ViStatus transfer = visa::Write(m_session, static_cast<ViConstBuf>(data),
                                          static_cast<ViUInt32>(count), &written);
    m_status = transfer;
    // The termination character is turned back on even after a failed write, and a failure of
    // either step raises kMsgWriteFailed.
    const ViStatus restore = SetTermCharEnabled(true);
    if (transfer < VI_SUCCESS || restore < VI_SUCCESS) {
        ThrowGpibException(this, kMsgWriteFailed);
    }
    return m_status;
}

ViStatus CGpibDevice::ReadString(std::string& reply) {
    RequireSession();
    char buffer[kTextReadSize];
    ViUInt32 received = 0;
    // At most kTextReadSize bytes are taken per call.
    m_status = visa::Read(m_session, reinterpret_cast<ViBuf>(buffer), kTextReadSize, &received);
    if (m_status < VI_SUCCESS) {
        ThrowGpibException(this, kMsgReadFailed);
    }
    if (received > kTextReadSize) {
        received = kTextReadSize;  // never trust a count beyond the buffer
    }
    // A NUL ends the text; a trailing line end stays for the caller to trim.
    const void* nul = memchr(buffer, '\0', received);
    // Example: received 5 with bytes 'O','K','\n','\0','x' finds the NUL at index 3, so the reply
    // is the 3 bytes "OK\n".
    const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - buffer)
                              : static_cast<size_t>(received);
    reply.assign(buffer, length);
    return m_status;
}

void CGpibDevice::DiscardPendingInput() {
    // A failure leaves stale bytes at worst; the reply read then tells.
    visa::Flush(m_session, VI_READ_BUF_DISCARD | VI_IO_IN_BUF_DISCARD);
}

template <class Transfer>
ViStatus CGpibDevice::BinaryRead(Transfer transfer) {
    SetTermCharEnabled(false);
    // On a serial line a read ends at the termination character by default
    // (END_IN), and a block holds that byte anywhere: read by count only.
    ViUInt16 endIn = VI_ASRL_END_TERMCHAR;
    const bool serial = IsSerial();
    bool endInChanged = false;
    // END_IN is changed only when its current value could be read, so that a changed value can
    // always be put back.
    if (serial && visa::GetAttribute(m_session, VI_ATTR_ASRL_END_IN, &endIn) >= VI_SUCCESS) {
        endInChanged =
            visa::SetAttribute(m_session, VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE) >= VI_SUCCESS;
    }
    // The transfer's status is kept apart from m_status because the restoring calls below
    // overwrite m_status.
    const ViStatus status = transfer();
    m_status = status;
    bool restored = true;
    if (endInChanged) {
        restored = visa::SetAttribute(m_session, VI_ATTR_ASRL_END_IN, endIn) >= VI_SUCCESS;
    }
    const ViStatus termChar = SetTermCharEnabled(true);
    // Everything is restored before any throw, so the session leaves the read in its text-mode
    // settings.
    if (status < VI_SUCCESS || termChar < VI_SUCCESS || !restored) {
        ThrowGpibException(this, kMsgReadFailed);
    }
    // SetTermCharEnabled wrote its own status into m_status, so the transfer's status is put back.
    m_status = status;
    return m_status;
}

// `got` is both input and output and `count` is the total target, so a call continues from where
// earlier calls stopped.
ViStatus CGpibDevice::ReadExactly(uint8_t* buffer, uint32_t count, uint32_t& got) {
    ViStatus status = VI_SUCCESS;
    while (got < count) {
        ViUInt32 n = 0;
        status = visa::Read(m_session, buffer + got, count - got, &n);
        if (status < VI_SUCCESS) {
            return status;
        }
        // A count beyond what was asked would push `got` past `count`, so it is treated as an I/O
        // error, like a zero count.
        if (n == 0 || n > count - got) {
            return VI_ERROR_IO;  // a library that says success without bytes
        }
        got += n;
    }
    return status;
}

ViStatus CGpibDevice::ReadSerialBlock(uint8_t* buffer, uint32_t count, uint32_t& got) {
    // A response header may come first ("C1:WF ALL,"): byte by byte up to "#".
    ViStatus status = VI_SUCCESS;
    do {
        if (got == count) {
            return status;  // no block in sight: the caller judges the reply
        }
        // Asking for a target of got + 1 reads exactly one more byte.
        status = ReadExactly(buffer, got + 1, got);
        if (status < VI_SUCCESS) {
            return status;
        }
    } while (buffer[got - 1] != '#');
    if (got == count) {
        return status;
    }
    status = ReadExactly(buffer, got + 1, got);
    const char digits = static_cast<char>(buffer[got - 1]);
    if (status < VI_SUCCESS || digits < '1' || digits > '9') {
        return status;  // not a definite-length block: the caller judges the reply
    }
    // Example: "C1:WF ALL,#3120…" puts '#' at index 10 (got 11) and '3' at index 11 (got 12), so
    // headerEnd is 15 and the length digits "120" sit at indexes 12 to 14.
    const uint32_t headerEnd = got + static_cast<uint32_t>(digits - '0');
    // When even the length digits do not fit, the buffer is filled to `count` and the header is
    // not parsed.
    if (headerEnd > count) {
        return ReadExactly(buffer, count, got);
    }
    status = ReadExactly(buffer, headerEnd, got);
    if (status < VI_SUCCESS) {
        return status;
    }
    uint64_t length = 0;
    for (uint32_t i = headerEnd - static_cast<uint32_t>(digits - '0'); i < headerEnd; ++i) {
        // A non-digit in the length field ends the read with the header bytes already in the
        // buffer.
        if (buffer[i] < '0' || buffer[i] > '9') {
            return status;
        }
        length = length * 10 + (buffer[i] - '0');
    }
    // What does not fit stays unread; the next query throws it away.
    const uint64_t end = headerEnd + length;
    // Continuing the example, length 120 gives end 135; with count 100 the read stops at 100
    // bytes.
    return ReadExactly(buffer, end > count ? count : static_cast<uint32_t>(end), got);
}

ViStatus CGpibDevice::ReadBytesCounted(void* buffer, int32_t count, uint32_t& received) {
    RequireSession();
    // If BinaryRead raises, received keeps this 0.
    received = 0;
    const uint32_t size = count > 0 ? static_cast<uint32_t>(count) : 0;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    BinaryRead([&]() -> ViStatus {
        if (IsSerial()) {
            // A serial read asks for exactly `size` bytes and keeps reading until they arrive or a
            // read fails.
            return ReadExactly(bytes, size, got);
        }
        ViUInt32 n = 0;
        const ViStatus status = visa::Read(m_session, bytes, static_cast<ViUInt32>(count), &n);
        got = n;
        return status;
    });
    // The reported count is capped at `size` in case the library says more arrived.
    received = got > size ? size : got;
    return m_status;
}

ViStatus CGpibDevice::ReadBlockCounted(void* buffer, int32_t count, uint32_t& received) {
    // On GPIB a block is read like any counted binary read.
    if (!IsSerial()) {
        return ReadBytesCounted(buffer, count, received);
    }
    RequireSession();
    received = 0;
    const uint32_t size = count > 0 ? static_cast<uint32_t>(count) : 0;
    uint32_t got = 0;
    BinaryRead([&] { return ReadSerialBlock(static_cast<uint8_t*>(buffer), size, got); });
    received = got;
    return m_status;
}

ViStatus CGpibDevice::ReadBytes(void* buffer, int32_t count) {
    uint32_t received = 0;
    return ReadBytesCounted(buffer, count, received);
}

int32_t CGpibDevice::GetSession() {
    const int32_t session = static_cast<int32_t>(m_session);
    // Both 0 and -1 come out as -1, so the host never receives 0 as a handle.
    return (session == 0 || session == -1) ? -1 : session;
}

int32_t CGpibDevice::GetHandle() {
    return GetSession();
}

ViStatus CGpibDevice::GetLastStatus() {
    return m_status;
}

ViSession CGpibDevice::OpenResource(const std::string& resource) {
    m_resource = resource;
    // If EnsureDefaultResourceManager could not open a manager, this passes 0 and the open fails
    // with 1220.
    m_status = visa::Open(DefaultResourceManager(), m_resource.c_str(), VI_NO_LOCK, 0, &m_session);
    if (m_status < VI_SUCCESS) {
        ThrowGpibException(this, kMsgOpenFailed);
    }
    ViUInt16 value = 0;
    // The interface queries' statuses are not checked; only the open raises.
    m_status = visa::GetAttribute(m_session, VI_ATTR_INTF_TYPE, &value);
    m_intfType = value;
    value = 0;
    m_status = visa::GetAttribute(m_session, VI_ATTR_INTF_NUM, &value);
    m_intfNum = value;
    return m_session;
}

bool CGpibDevice::Connect(const std::string& resource, int32_t parity, int32_t dataBits,
                          int32_t stopBits, bool softwareHandshake, int32_t timeoutMs) {
    OpenResource(resource);
    if (m_session == 0) {
        return false;
    }
    // Configuration failures are not reported: the session keeps its setting.
    if (m_intfType == VI_INTF_ASRL) {
        const ViUInt16 flow = VI_ASRL_FLOW_RTS_CTS | VI_ASRL_FLOW_DTR_DSR |
                              (softwareHandshake ? VI_ASRL_FLOW_XON_XOFF : 0);
        m_status = visa::SetAttribute(m_session, VI_ATTR_ASRL_FLOW_CNTRL, flow);
        m_status =
            visa::SetAttribute(m_session, VI_ATTR_ASRL_PARITY, static_cast<ViUInt32>(parity));
        m_status =
            visa::SetAttribute(m_session, VI_ATTR_ASRL_DATA_BITS, static_cast<ViUInt32>(dataBits));
        m_status = visa::SetAttribute(m_session, VI_ATTR_ASRL_STOP_BITS,
                                      static_cast<ViUInt32>(stopBits * 5 + 10));
        // The line feed matches the one that WriteParts appends to serial commands.
        m_status = visa::SetAttribute(m_session, VI_ATTR_TERMCHAR, '\n');
        m_status =
            visa::SetAttribute(m_session, VI_ATTR_TMO_VALUE, static_cast<ViUInt32>(timeoutMs));
    } else if (m_intfType == VI_INTF_GPIB) {
        m_status =
            visa::SetAttribute(m_session, VI_ATTR_TMO_VALUE, static_cast<ViUInt32>(timeoutMs));
    }
    return m_session != 0;
}

bool CGpibDevice::Attach(int32_t handle) {
    // The resource name of a host handle is not known here, so it is cleared.
    m_resource.clear();
    m_session = static_cast<ViSession>(handle);
    if (m_session != 0) {
        ViUInt16 type = 0;
        m_status = visa::GetAttribute(m_session, VI_ATTR_INTF_TYPE, &type);
        // If the query fails, m_intfType keeps its earlier value (0 on a fresh object), and serial
        // handling stays off.
        if (m_status >= VI_SUCCESS) {
            m_intfType = type;
        }
    }
    return m_session != 0;
}

ViSession CGpibDevice::Detach(bool close) {
    if (close) {
        m_status = visa::Close(m_session);
    }
    const ViSession former = m_session;
    // After this, any call that checks RequireSession raises kMsgNotInitialized.
    m_session = 0;
    return former;
}

int32_t CGpibDevice::SetOption(int32_t option, int32_t value) {
    m_status = VI_SUCCESS;
    if (option == kOptionRepeatAddressing) {
        m_status = visa::SetAttribute(m_session, VI_ATTR_GPIB_READDR_EN,
                                      static_cast<ViAttrState>(static_cast<uint32_t>(value)));
    }
    // Returns 0 in every case; the VISA status is only in m_status.
    return 0;
}
