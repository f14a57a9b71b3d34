// A serial adapter through the Win32 communications functions. A COM port
// opens for one program at a time: a second is refused by the system.
#include <windows.h>

#include <cctype>

#include "../Transport.h"

namespace zprologix {

namespace {

// The longest a read waits in one call.
constexpr DWORD kSliceMs = 10;

DWORD MillisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Bounded: a deadline may be "never"; the caller waits again.
    return left <= 0 ? 0 : left > 60000 ? 60000 : static_cast<DWORD>(left);
}

class SerialTransport : public Transport {
public:
    explicit SerialTransport(HANDLE port) : m_port(port) {}
    ~SerialTransport() override { CloseHandle(m_port); }
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    Io Send(const char* data, size_t size, Clock::time_point deadline) override {
        while (size > 0) {
            COMMTIMEOUTS timeouts = {};
            timeouts.WriteTotalTimeoutConstant = MillisecondsUntil(deadline) + 1;
            SetCommTimeouts(m_port, &timeouts);
            DWORD written = 0;
            const DWORD chunk = size > 65536 ? 65536 : static_cast<DWORD>(size);
            if (!WriteFile(m_port, data, chunk, &written, nullptr)) {
                return Io::Lost;
            }
            data += written;
            size -= written;
            if (written == 0 && Clock::now() >= deadline) {
                return Io::Timeout;
            }
        }
        return Io::Ok;
    }

    Io Receive(std::string& into, Clock::time_point deadline) override {
        for (;;) {
            // Returns at once with what has arrived, else with the first
            // byte to arrive, else empty at the time-out. In short slices:
            // some implementations (Wine's) wait out the whole time-out
            // before they return what came.
            const DWORD left = MillisecondsUntil(deadline);
            COMMTIMEOUTS timeouts = {};
            timeouts.ReadIntervalTimeout = MAXDWORD;
            timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
            timeouts.ReadTotalTimeoutConstant = (left < kSliceMs ? left : kSliceMs) + 1;
            SetCommTimeouts(m_port, &timeouts);
            char buffer[65536];
            DWORD n = 0;
            if (!ReadFile(m_port, buffer, sizeof buffer, &n, nullptr)) {
                return Io::Lost;  // the adapter was unplugged
            }
            if (n > 0) {
                into.append(buffer, n);
                return Io::Ok;
            }
            if (Clock::now() >= deadline) {
                return Io::Timeout;
            }
        }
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
