/*
 * Checks what the tool depends on and writes a report to `out`. It looks at the VISA library found
 * for `choice`; for the pyvisa bridge it also checks whether its resource manager opens, then adds
 * the adapter report. It then checks whether the registry store can be written and whether each
 * short-named and each registered plug-in loads. StoreWritable and StoreLocation have one form for
 * Windows, which uses the registry key, and another elsewhere, which uses the file store from
 * RegistryStore. Every section is printed whatever the earlier ones found, and Doctor returns 1
 * once any counted check fails, 0 otherwise.
 */
#include "Doctor.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "AdapterReport.h"
#include "KnownPlugins.h"
#include "PluginLibrary.h"
#include "Registered.h"
#include "VisaLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include "RegistryStore.h"
#endif

namespace zvds_tool {

namespace {

#if defined(_WIN32)

// Whether a key may be created under HKEY_LOCAL_MACHINE\Software, as
// registering does; `reason` says why not.
bool StoreWritable(std::string& reason) {
    HKEY key = nullptr;
    // Opening Software with KEY_CREATE_SUB_KEY asks for exactly the right that registering needs;
    // a refusal gives the Win32 status, such as "error 5".
    const LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_CREATE_SUB_KEY, &key);
    if (status != ERROR_SUCCESS) {
        reason = "error " + std::to_string(status);
        return false;
    }
    RegCloseKey(key);
    return true;
}

std::string StoreLocation() {
    return "the Windows registry, " + RegistryLocation();
}

#else

std::string StoreLocation() {
    return zvds::registry::StorePath();
}

// Whether a file can be made in the store's folder, or, while that does not
// exist, in the nearest folder above it that does (the store creates the
// rest). Tried for real: permissions alone do not tell (root, /proc).
bool StoreWritable(std::string& reason) {
    const std::string store = zvds::registry::StorePath();
    // The store's folder: "/a/b/store" gives "/a/b".
    std::string dir = store.substr(0, store.rfind('/'));
    struct stat info {};
    // Walks up until a folder exists: "/a/b" missing gives "/a", then "/". A relative path with no
    // slash left falls back to ".".
    while (stat(dir.c_str(), &info) != 0) {
        const size_t slash = dir.rfind('/');
        if (slash == std::string::npos) {
            dir = ".";
            if (stat(dir.c_str(), &info) != 0) {
                reason = strerror(errno);
                return false;
            }
            break;
        }
        dir = slash == 0 ? "/" : dir.substr(0, slash);
    }
    // Something exists there but is not a folder, so nothing can be created in it.
    if (!S_ISDIR(info.st_mode)) {
        reason = dir + " is not a folder";
        return false;
    }
    std::string probe = dir + "/.zvds-doctor-XXXXXX";
    // mkstemp creates a uniquely named file, a real proof of writing; it is closed and removed at
    // once so the check leaves nothing behind.
    const int fd = mkstemp(&probe[0]);
    if (fd < 0) {
        reason = "cannot create a file in " + dir + ": " + strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

#endif

// Matched by file-name suffix only, whatever folder the bridge is in.
bool IsPyvisaBridge(const std::string& path) {
    const std::string name = "libzvds_pyvisa.so";
    return path.size() >= name.size() &&
           path.compare(path.size() - name.size(), name.size(), name) == 0;
}

// Whether the library's resource manager opens, which needs pyvisa-py to
// import; `reason` gives the status otherwise.
bool PyvisaStarts(const zhost::VisaLibrary& visa, std::string& reason) {
    typedef int32_t (*OpenRmFn)(uint32_t*);
    typedef int32_t (*CloseFn)(uint32_t);
    auto open = reinterpret_cast<OpenRmFn>(zhost::VisaFunction(visa, "viOpenDefaultRM"));
    auto close = reinterpret_cast<CloseFn>(zhost::VisaFunction(visa, "viClose"));
    if (open == nullptr || close == nullptr) {
        reason = "the library lacks viOpenDefaultRM or viClose";
        return false;
    }
    uint32_t rm = 0;
    const int32_t status = open(&rm);
    // VISA errors are negative; the 32-bit pattern is printed in hex, so -1 appears as 0xFFFFFFFF.
    if (status < 0) {
        char text[64];
        std::snprintf(text, sizeof text, "viOpenDefaultRM gave status 0x%08X",
                      static_cast<unsigned>(status));
        reason = text;
        // The bridge's own words: Python's exception, for one.
        typedef uint32_t (*LastErrorFn)(char*, uint32_t);
        // An optional export; a positive return means it wrote text into `said`.
        auto last = reinterpret_cast<LastErrorFn>(zhost::VisaFunction(visa, "zvdsPyvisaLastError"));
        char said[512] = "";
        if (last != nullptr && last(said, sizeof said) > 0) {
            reason += std::string(": ") + said;
        }
        return false;
    }
    // Closed so the check leaves no resource manager session open.
    close(rm);
    return true;
}

// "loads", or why not.
bool Loads(const std::string& path, std::string& error) {
    return zhost::PluginLibrary::Load(path, error) != nullptr;
}

}  // namespace

// Status starts at 0 and is set to 1 by any failing check; it is never reset.
int Doctor(std::ostream& out, zhost::VisaChoice choice) {
    int status = 0;
    const zhost::VisaLibrary visa = zhost::FindVisaLibrary(choice);
    out << "VISA library (--visa " << zhost::VisaChoiceName(choice) << "): ";
    if (visa.found) {
        out << visa.path << "\n    " << visa.reason << "\n";
        std::string reason;
        if (IsPyvisaBridge(visa.path) && !PyvisaStarts(visa, reason)) {
            out << "    pyvisa-py does not start: " << reason << "\n";
            status = 1;
        }
        // A failed adapter report sets 1 and keeps any 1 already set by the bridge check.
        status = ReportAdapter(visa, out) ? status : 1;
    } else {
        out << "none; " << visa.reason << "\n    tried";
        for (const std::string& name : visa.tried) {
            out << " " << name;
        }
        out << "\n    every open fails with 1220 until one is installed\n";
        status = 1;
    }

    std::string reason;
    // Printed for information only: the store's writability does not change the returned status.
    const bool writable = StoreWritable(reason);
    out << "registry store: " << StoreLocation() << "\n    "
        << (writable ? "writable" : "not writable: " + reason) << "\n";

    out << "plug-ins by short name, looked for in " << ShortNameFolders() << ":\n";
    for (const KnownPlugin& p : ShortNamedPlugins()) {
        std::string error;
        // Loading is tried only for a plug-in that was found; a plug-in not found also counts as a
        // failure below.
        const bool loads = p.found && Loads(p.path, error);
        out << "  " << p.name << "  " << p.path << "\n    "
            << (loads     ? "loads"
                : p.found ? "does not load: " + error
                          : "not found")
            << "\n";
        status = loads ? status : 1;
    }

    const std::vector<RegisteredPlugin> registered = RegisteredPlugins();
    out << "registered plug-ins (" << StoreLocation() << "):\n";
    // An empty registry is reported but is not a failure.
    if (registered.empty()) {
        out << "  none\n";
    }
    for (const RegisteredPlugin& r : registered) {
        std::string error;
        const bool loads = Loads(r.path, error);
        out << "  " << r.family << "  " << r.path << "\n    "
            << (loads ? "loads" : "does not load: " + error) << "\n";
        status = loads ? status : 1;
    }
    return status;
}

}  // namespace zvds_tool
