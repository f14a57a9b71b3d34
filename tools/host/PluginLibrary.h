// A plug-in loaded as the host application loads it: the library by file,
// the exports by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Exports.h"

namespace zhost {

struct ChannelInfo {
    std::string name;
    int32_t points;
    bool operator==(const ChannelInfo& o) const { return name == o.name && points == o.points; }
};

class PluginLibrary {
public:
    // Null with `error` set when the file cannot be loaded or lacks an export.
    static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string& error);
    // The same for a program that cannot go on without it (a test): throws
    // std::runtime_error with the reason.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& Path() const { return m_path; }

    decltype(&ZVDS_Open) Open = nullptr;
    decltype(&ZVDS_Close) Close = nullptr;
    decltype(&ZVDS_EnumValidChannels) EnumValidChannels = nullptr;
    decltype(&ZVDS_ReadWaveform) ReadWaveform = nullptr;
    decltype(&ZVDS_HasLongData) HasLongData = nullptr;
    decltype(&ZVDS_GetErrMessage) GetErrMessage = nullptr;
    typedef int32_t(ZVDS_STDCALL* RegisterFn)();
    RegisterFn RegisterServer = nullptr;
    RegisterFn UnregisterServer = nullptr;

    // The plug-in's own text for a message, with `device` in it; empty when
    // it has none for `number`.
    std::string Text(int32_t number, const std::string& device) const;
    // The same for a person: "message N" where the plug-in has no text.
    std::string Message(int32_t number, const std::string& device) const;
    // Every channel the plug-in offers on `handle`; `result` is the export's.
    std::vector<ChannelInfo> Channels(int32_t handle, int32_t& result) const;
    // ZVDS_EnumValidChannels collecting into `out`; with `stopAfter` > 0 the
    // callback answers "stop" on that call. The export's result.
    int32_t Enumerate(int32_t handle, std::vector<ChannelInfo>& out, int stopAfter = 0) const;
    // Any symbol the library exports by that name; null for none.
    void* Symbol(const char* name) const;

private:
    PluginLibrary() = default;
    // Loads and takes the exports; false with `error` set.
    bool Bind(const std::string& path, std::string& error);
    void* m_library = nullptr;
    std::string m_path;
};

// The folder of the running program (Locations.h: what is found from there).
std::string ProgramDirectory();

}  // namespace zhost
