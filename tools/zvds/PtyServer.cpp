#include "PtyServer.h"

#include "Exit.h"

#if defined(_WIN32)

namespace zvds_tool {

int ServeOnPty(const std::string&, int, std::ostream&, std::ostream& err) {
    err << "zvds: serve --pty needs pseudo-terminals (Linux)\n";
    return kUsage;
}

}  // namespace zvds_tool

#else

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "PluginLibrary.h"
#include "SharedLibrary.h"
#include "SimulatedBench.h"

namespace zvds_tool {

namespace {

volatile sig_atomic_t g_stop = 0;

void Stop(int) {
    g_stop = 1;
}

struct LineApi {
    void* (*open)(const char*, int) = nullptr;
    void (*in)(void*, const char*, size_t) = nullptr;
    size_t (*out)(void*, char*, size_t) = nullptr;
    void (*close)(void*) = nullptr;
    std::vector<zhost::BenchRow> rows;
};

// The command that reads the served instrument: its plug-in and first
// channel from the bench's row, over pyvisa-py as COM1 on this device.
std::string UsageLine(const LineApi& api, const std::string& address, const char* device) {
    std::string plugin = "PLUGIN", channel = "CHANNEL";
    for (const zhost::BenchRow& row : api.rows) {
        if (row.address == address) {
            plugin = row.plugin;
            channel = row.channel;
        }
    }
    return std::string("ZVDS_SERIAL_1=") + device + " zvds read " + plugin + " COM1 " + channel +
           " --visa pyvisa";
}

bool BindSimulator(LineApi& api, std::string& error) {
    // Loaded at run time like every other use of the simulator; nothing of it
    // is linked into the tool.
    void* library = zhost::OpenLibrary(zhost::SimulatorPath(), false);
    if (library == nullptr) {
        error =
            "cannot load the simulator " + zhost::SimulatorPath() + ": " + zhost::LastLoadError();
        return false;
    }
    api.open =
        reinterpret_cast<decltype(api.open)>(zhost::FindSymbol(library, "zsim_OpenServedLine"));
    api.in = reinterpret_cast<decltype(api.in)>(zhost::FindSymbol(library, "zsim_ServedLineIn"));
    api.out = reinterpret_cast<decltype(api.out)>(zhost::FindSymbol(library, "zsim_ServedLineOut"));
    api.close =
        reinterpret_cast<decltype(api.close)>(zhost::FindSymbol(library, "zsim_CloseServedLine"));
    api.rows = zhost::BenchRowsOf(library);
    if (!api.open || !api.in || !api.out || !api.close) {
        error = "the simulator cannot serve instruments on a line";
        return false;
    }
    return true;
}

// The controller's side (pyserial, a terminal program) sets its own modes on
// opening; until then the line is raw, so that nothing is echoed or changed.
bool MakeRaw(int fd) {
    termios mode = {};
    if (tcgetattr(fd, &mode) != 0) {
        return false;
    }
    cfmakeraw(&mode);
    return tcsetattr(fd, TCSANOW, &mode) == 0;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd wait = {fd, POLLOUT, 0};
            poll(&wait, 1, 100);
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int ServeOnPty(const std::string& address, int terminator, std::ostream& out, std::ostream& err) {
    LineApi api;
    std::string error;
    if (!BindSimulator(api, error)) {
        err << "zvds: " << error << "\n";
        return kInstrumentFailure;
    }
    void* line = api.open(address.c_str(), terminator);
    if (line == nullptr) {
        err << "zvds: the simulated bench has no instrument at " << address << "\n";
        return kUsage;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    const char* name =
        master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    // Our own descriptor on the device keeps the line up between clients: the
    // master would otherwise read an error once the last client closed it.
    const int device = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
    if (device < 0 || !MakeRaw(device)) {
        err << "zvds: cannot open a pseudo-terminal\n";
        api.close(line);
        return kInstrumentFailure;
    }
    struct sigaction action = {};
    action.sa_handler = Stop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The device first, alone on its line, for scripts; then how to use it.
    out << name << std::endl;
    out << "serving " << address << " on " << name << " until Ctrl-C; read it with:\n  "
        << UsageLine(api, address, name) << std::endl;

    char buffer[65536];
    int status = kOk;
    while (!g_stop) {
        pollfd wait = {master, POLLIN, 0};
        const int ready = poll(&wait, 1, 200);
        if (ready <= 0 || (wait.revents & POLLIN) == 0) {
            continue;
        }
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            continue;
        }
        api.in(line, buffer, static_cast<size_t>(n));
        size_t reply;
        while ((reply = api.out(line, buffer, sizeof buffer)) > 0) {
            if (!WriteAll(master, buffer, reply)) {
                err << "zvds: the line to " << name << " failed\n";
                status = kInstrumentFailure;
                g_stop = 1;
                break;
            }
        }
    }
    close(device);
    close(master);
    api.close(line);
    // Ended by a signal, as read and view are: 130.
    return status == kOk ? kInterrupted : status;
}

}  // namespace zvds_tool

#endif
