/*
 * Loads a waveform-source plug-in, binds its eight exports into the member function pointers, and
 * wraps the channel-enumeration and message exports. Load and the throwing constructor both go
 * through Bind, and the destructor closes whatever library Bind opened. The enumeration callback
 * takes no context, so the target vector and the stop count travel through thread-local state that
 * is set just around the export call. ProgramDirectory gives the folder that other lookups start
 * from.
 */
#include "PluginLibrary.h"

#include "Locations.h"
#include "SharedLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <climits>
#include <stdexcept>

namespace zhost {

namespace {

// Set only for the span of one Enumerate call on this thread; CollectChannel appends through it.
thread_local std::vector<ChannelInfo>* t_collecting = nullptr;
thread_local int t_stopAfter = 0;

int32_t ZVDS_STDCALL CollectChannel(const char* name, int32_t points) {
    t_collecting->push_back(ChannelInfo{name ? name : "", points});
    // Answers 0 ("stop") once the count reaches t_stopAfter: with stopAfter 2, the second call
    // answers 0; with 0, every call answers 1. A null name is stored as empty.
    return (t_stopAfter > 0 && static_cast<int>(t_collecting->size()) >= t_stopAfter) ? 0 : 1;
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string& error) {
    std::unique_ptr<PluginLibrary> plugin(new PluginLibrary);
    // On failure the unique_ptr destroys the object, and its destructor closes a library that
    // opened but lacked exports.
    return plugin->Bind(path, error) ? std::move(plugin) : nullptr;
}

PluginLibrary::PluginLibrary(const std::string& path) {
    std::string error;
    if (!Bind(path, error)) {
        // A constructor that throws runs no destructor, so a library opened before an export was
        // found missing is closed here.
        if (m_library != nullptr) {
            CloseLibrary(m_library);
        }
        throw std::runtime_error(error);
    }
}

bool PluginLibrary::Bind(const std::string& path, std::string& error) {
    m_path = path;
    m_library = OpenLibrary(path, false);
    if (m_library == nullptr) {
        error = "cannot load " + path + ": " + LastLoadError();
        return false;
    }
    bool complete = true;
    // Casts each found symbol to the type of the member it fills. Every export is looked up even
    // after one is missing, and any null one marks the plug-in incomplete.
    auto take = [&](const char* name, auto& out) {
        out = reinterpret_cast<std::remove_reference_t<decltype(out)>>(FindSymbol(m_library, name));
        if (out == nullptr) {
            complete = false;
        }
    };
    take("ZVDS_Open", Open);
    take("ZVDS_Close", Close);
    take("ZVDS_EnumValidChannels", EnumValidChannels);
    take("ZVDS_ReadWaveform", ReadWaveform);
    take("ZVDS_HasLongData", HasLongData);
    take("ZVDS_GetErrMessage", GetErrMessage);
    take("DllRegisterServer", RegisterServer);
    take("DllUnregisterServer", UnregisterServer);
    if (!complete) {
        error = path + " is not a waveform-source plug-in (exports missing)";
        return false;
    }
    return true;
}

PluginLibrary::~PluginLibrary() {
    if (m_library != nullptr) {
        CloseLibrary(m_library);
    }
}

std::string PluginLibrary::Text(int32_t number, const std::string& device) const {
    // The longest text the exports give is 1023 characters and its NUL.
    char text[1024];
    const int32_t n = GetErrMessage(device.c_str(), number, text, 0);
    // Only a positive count from the export is taken as text of that many bytes; zero or a
    // negative result gives an empty string.
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

std::string PluginLibrary::Message(int32_t number, const std::string& device) const {
    const std::string text = Text(number, device);
    return text.empty() ? "message " + std::to_string(number) : text;
}

int32_t PluginLibrary::Enumerate(int32_t handle, std::vector<ChannelInfo>& out,
                                 int stopAfter) const {
    out.clear();
    t_collecting = &out;
    // Set before and cleared after the export, because the callback has no other way to reach
    // `out`.
    t_stopAfter = stopAfter;
    const int32_t result = EnumValidChannels(handle, CollectChannel);
    t_collecting = nullptr;
    return result;
}

std::vector<ChannelInfo> PluginLibrary::Channels(int32_t handle, int32_t& result) const {
    std::vector<ChannelInfo> channels;
    result = Enumerate(handle, channels);
    return channels;
}

void* PluginLibrary::Symbol(const char* name) const {
    return FindSymbol(m_library, name);
}

std::string ProgramDirectory() {
#if defined(_WIN32)
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, n);
    const size_t slash = text.find_last_of("\\/");
#else
    char path[PATH_MAX];
    // readlink does not end the text with a NUL, so its count sets the length. A failure (-1)
    // leaves the text empty, and the result is then ".".
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path));
    std::string text(path, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t slash = text.rfind('/');
#endif
    // Cuts at the last separator: for example, "/a/bin/tool" gives "/a/bin".
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

}  // namespace zhost
