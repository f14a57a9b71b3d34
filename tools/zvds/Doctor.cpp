#include "Doctor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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

const char kStore[] = "HKEY_LOCAL_MACHINE\\Software\\Morvane\\Lumetra\\1.0\\Vesk\\Scopes";

// Whether a key may be created under HKEY_LOCAL_MACHINE\Software, as
// registering does; `reason` says why not.
bool StoreWritable(std::string& reason) {
    HKEY key = nullptr;
    const LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_CREATE_SUB_KEY, &key);
    if (status != ERROR_SUCCESS) {
        reason = "error " + std::to_string(status);
        return false;
    }
    RegCloseKey(key);
    return true;
}

std::string StoreLocation() {
    return std::string("the Windows registry, ") + kStore;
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
    std::string dir = store.substr(0, store.rfind('/'));
    struct stat info {};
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
    if (!S_ISDIR(info.st_mode)) {
        reason = dir + " is not a folder";
        return false;
    }
    std::string probe = dir + "/.zvds-doctor-XXXXXX";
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

// "loads", or why not.
bool Loads(const std::string& path, std::string& error) {
    return zhost::PluginLibrary::Load(path, error) != nullptr;
}

}  // namespace

int Doctor(std::ostream& out) {
    int status = 0;
    const zhost::VisaLibrary visa = zhost::FindVisaLibrary();
    if (visa.found) {
        out << "VISA library: " << visa.path
            << (visa.global ? " (loaded globally in this process)\n" : "\n");
    } else {
        out << "VISA library: none found; tried";
        for (const std::string& name : visa.tried) {
            out << " " << name;
        }
        out << "\n    every open fails with 1220 until one is installed\n";
        status = 1;
    }

    std::string reason;
    const bool writable = StoreWritable(reason);
    out << "registry store: " << StoreLocation() << "\n    "
        << (writable ? "writable" : "not writable: " + reason) << "\n";

    out << "plug-ins beside the tool (" << zhost::ProgramDirectory() << "):\n";
    for (const KnownPlugin& p : PluginsBesideTool()) {
        std::string error;
        const bool loads = Loads(p.path, error);
        out << "  " << p.name << "  " << p.path << "\n    "
            << (loads ? "loads" : "does not load: " + error) << "\n";
        status = loads ? status : 1;
    }

    const std::vector<RegisteredPlugin> registered = RegisteredPlugins();
    out << "registered plug-ins (" << StoreLocation() << "):\n";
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
