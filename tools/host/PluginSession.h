// An instrument opened through a plug-in, closed when it goes: what every
// program that drives a plug-in does between ZVDS_Open and ZVDS_Close.
#pragma once

#include <cstdint>
#include <string>

#include "PluginLibrary.h"

namespace zhost {

class PluginSession {
public:
    // `result` is ZVDS_Open's; a handle handed out on a failed open is closed.
    PluginSession(const PluginLibrary& plugin, const std::string& address, int32_t& result);
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    bool IsOpen() const { return m_handle != 0; }
    int32_t Handle() const { return m_handle; }
    void Close();

private:
    const PluginLibrary& m_plugin;
    int32_t m_handle = 0;
};

}  // namespace zhost
