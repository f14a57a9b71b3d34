/*
 * Owns one open instrument handle from a plug-in. The constructor keeps the handle only when
 * ZVDS_Open succeeds, and Close, which the destructor also runs, closes the handle once and zeroes
 * it.
 */
#include "PluginSession.h"

namespace zhost {

PluginSession::PluginSession(const PluginLibrary& plugin, const std::string& address,
                             int32_t& result)
    : m_plugin(plugin) {
    int32_t handle = 0;
    result = plugin.Open(address.c_str(), &handle);
    if (result != 0) {
        if (handle != 0) {
            plugin.Close(handle);
        }
        return;
    }
    m_handle = handle;
}

PluginSession::~PluginSession() {
    Close();
}

void PluginSession::Close() {
    if (m_handle != 0) {
        m_plugin.Close(m_handle);
        m_handle = 0;
    }
}

}  // namespace zhost
