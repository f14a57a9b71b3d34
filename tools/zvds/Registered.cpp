/*
 * Reads the family subkeys under the host's scopes key and each one's DllPath. On Windows they
 * come from the registry, and elsewhere from the registry store file under the same key names. A
 * missing scopes key counts as no plug-ins, and any other failure to open it is an error. A family
 * whose DllPath cannot be read is left out.
 */
#include "Registered.h"

#include "HostRegistryKey.h"
#include "RegistryApi.h"
#if !defined(_WIN32)
#include "RegistryStore.h"
#endif

namespace zvds_tool {

namespace {
// Registry strings may carry their terminating NUL, so the text stops at the first NUL.
std::string TextOf(const std::vector<uint8_t>& data) {
    std::string text(data.begin(), data.end());
    const size_t nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}
}  // namespace

std::vector<RegisteredPlugin> RegisteredPlugins() {
    std::vector<RegisteredPlugin> plugins;
    std::string error;
    // The error is dropped: here an unreadable store gives the same empty list as an absent one.
    ReadRegisteredPlugins(plugins, error);
    return plugins;
}

#if defined(_WIN32)

std::string RegistryLocation() {
    return std::string("HKEY_LOCAL_MACHINE\\") + zvds::kHostScopesKey;
}

bool ReadRegisteredPlugins(std::vector<RegisteredPlugin>& plugins, std::string& error) {
    plugins.clear();
    HKEY scopes = nullptr;
    const LONG opened =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, zvds::kHostScopesKey, 0, KEY_READ, &scopes);
    if (opened == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    if (opened != ERROR_SUCCESS) {
        error = "cannot read " + RegistryLocation() + " (error " + std::to_string(opened) + ")";
        return false;
    }
    char name[256];
    // Enumeration stops at the first call that does not report success, which ends the list of
    // subkeys.
    for (DWORD i = 0;; ++i) {
        // `length` is reset on every pass because the call overwrites it with the length of the
        // name it returns.
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(scopes, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        // Up to 1024 bytes are read; on success `size` comes back as the bytes written and trims
        // the vector to them.
        std::vector<uint8_t> data(1024);
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        const std::string key = std::string(zvds::kHostScopesKey) + "\\" + name;
        HKEY family = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &family) == ERROR_SUCCESS) {
            if (RegQueryValueExA(family, "DllPath", nullptr, &type, data.data(), &size) ==
                ERROR_SUCCESS) {
                data.resize(size);
                plugins.push_back(RegisteredPlugin{name, TextOf(data)});
            }
            RegCloseKey(family);
        }
    }
    RegCloseKey(scopes);
    return true;
}

#else

std::string RegistryLocation() {
    return zvds::registry::StorePath() + " [HKEY_LOCAL_MACHINE\\" + zvds::kHostScopesKey + "]";
}

bool ReadRegisteredPlugins(std::vector<RegisteredPlugin>& plugins, std::string& error) {
    plugins.clear();
    std::vector<std::string> names;
    const LONG listed = zvds::registry::ListSubKeys(zvds::kHostScopesKey, names);
    // As on Windows, a missing key means no registered plug-ins rather than an error.
    if (listed == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    if (listed != ERROR_SUCCESS) {
        error = "cannot read " + zvds::registry::StorePath() + " (error " + std::to_string(listed) +
                ")";
        return false;
    }
    for (const std::string& name : names) {
        DWORD type = 0;
        std::vector<uint8_t> data;
        if (zvds::registry::ReadValue(std::string(zvds::kHostScopesKey) + "\\" + name, "DllPath",
                                      type, data) == ERROR_SUCCESS) {
            plugins.push_back(RegisteredPlugin{name, TextOf(data)});
        }
    }
    return true;
}

#endif

}  // namespace zvds_tool
