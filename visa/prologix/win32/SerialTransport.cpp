// A serial adapter through the Win32 communications functions. A COM port
// opens for one program at a time: a second is refused by the system.
#include <windows.h>

#include <cctype>

#include "../StreamLoops.h"
#include "../Transport.h"

namespace zprologix {

namespace {

// How long one read or write may wait: what is left until the deadline, in
// slices of at most 10 ms (and at least 1, so that a call never returns at
// once for want of time).
DWORD Slice(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 1 ? 1 : left > 10 ? 10 : static_cast<DWORD>(left);
}

class SerialTransport : public Transport {
public:
    explicit SerialTransport(HANDLE port) : m_port(port) {}
    ~SerialTransport() override { CloseHandle(m_port); }
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    Io Send(const char* data, size_t size, Clock::time_point deadline) override {
        return SendAll(
            data, size,
            [&](const char* from, size_t n) -> long {
                COMMTIMEOUTS timeouts = {};
                timeouts.WriteTotalTimeoutConstant = Slice(deadline);
                SetCommTimeouts(m_port, &timeouts);
                DWORD written = 0;
                const DWORD chunk = n > 65536 ? 65536 : static_cast<DWORD>(n);
                return WriteFile(m_port, from, chunk, &written, nullptr)
                           ? static_cast<long>(written)
                           : -1L;
            },
            [&] { return Clock::now() < deadline ? Io::Ok : Io::Timeout; });
    }

    Io Receive(std::string& into, Clock::time_point deadline) override {
        return ReceiveSome(
            into,
            [&](char* to, size_t n) -> long {
                // At once with what has arrived, else with the first byte to
                // arrive, else nothing after the time-out. In short slices:
                // some implementations (Wine's) wait out the whole time-out
                // before they return what came.
                COMMTIMEOUTS timeouts = {};
                timeouts.ReadIntervalTimeout = MAXDWORD;
                timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
                timeouts.ReadTotalTimeoutConstant = Slice(deadline);
                SetCommTimeouts(m_port, &timeouts);
                DWORD got = 0;
                const DWORD chunk = n > 65536 ? 65536 : static_cast<DWORD>(n);
                // A failed read: the adapter was unplugged.
                return ReadFile(m_port, to, chunk, &got, nullptr) ? static_cast<long>(got) : -1L;
            },
            [&] { return Clock::now() < deadline ? Io::Ok : Io::Timeout; });
    }

    void DiscardInput() override { PurgeComm(m_port, PURGE_RXCLEAR); }

private:
    HANDLE m_port;
};

}  // namespace

std::unique_ptr<Transport> OpenSerial(const std::string& device, std::string& error,
                                      OpenFailure& failure) {
    // COM10 and above open only by their device name; every COM port does.
    std::string path = device;
    if (path.compare(0, 2, "\\\\") != 0) {
        path = "\\\\.\\" + path;
    }
    HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD reason = GetLastError();
        failure = reason == ERROR_ACCESS_DENIED || reason == ERROR_SHARING_VIOLATION
                      ? OpenFailure::Busy
                  : reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND
                      ? OpenFailure::Missing
                      : OpenFailure::Other;
        error = failure == OpenFailure::Busy
                    ? device + " is in use by another program (another zvds, or the host)"
                    : "cannot open " + device + " (error " + std::to_string(reason) + ")";
        return nullptr;
    }
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    GetCommState(port, &dcb);
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(port, &dcb)) {
        const DWORD reason = GetLastError();
        CloseHandle(port);
        failure = OpenFailure::Other;
        error = device + " is not a serial port (error " + std::to_string(reason) + ")";
        return nullptr;
    }
    failure = OpenFailure::None;
    return std::unique_ptr<Transport>(new SerialTransport(port));
}

}  // namespace zprologix
