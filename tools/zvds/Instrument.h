// The steps the instrument commands share: find and load a plug-in, start the
// simulated bench, open an instrument, and match channel names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PluginLibrary.h"
#include "ScaleReader.h"
#include "Waveform.h"

namespace zvds_tool {

// What a PLUGIN argument names: a short name (any case), a registered family
// name, or a plug-in file. `path` is empty when it is none of them, and
// `error` then says so with the valid short names (a usage error).
struct PluginChoice {
    std::string path;
    std::string error;
};
PluginChoice ResolvePlugin(const std::string& name);

// Null with `error` set when the plug-in file does not load.
std::unique_ptr<zhost::PluginLibrary> LoadPlugin(const std::string& path, std::string& error);

// Loads the simulated VISA library so that plug-ins loaded afterwards bind it.
bool StartBench(std::string& error);

// An open instrument, closed when it goes.
class Session {
public:
    // `result` is ZVDS_Open's; a handle handed out on a failed open is closed.
    Session(const zhost::PluginLibrary& plugin, const std::string& address, int32_t& result);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool IsOpen() const { return m_handle != 0; }
    int32_t Handle() const { return m_handle; }
    void Close();

private:
    const zhost::PluginLibrary& m_plugin;
    int32_t m_handle = 0;
};

// Reads one waveform of `channel` into `waveform`; the export's result. With
// `scales`, a good read is followed by the instrument's scale (waveform.volts).
int32_t ReadChannel(const zhost::PluginLibrary& plugin, int32_t handle,
                    const zhost::ChannelInfo& channel, Waveform& waveform,
                    ScaleReader* scales = nullptr);

struct ChannelMatch {
    std::vector<zhost::ChannelInfo> channels;  // in the instrument's spelling and point count
    std::string error;                         // empty when every name matched
};

// Matches `requested` against `offered` without regard to case. An unknown
// name gives an error naming the valid ones and the closest.
ChannelMatch MatchChannels(const std::vector<std::string>& requested,
                           const std::vector<zhost::ChannelInfo>& offered);

}  // namespace zvds_tool
