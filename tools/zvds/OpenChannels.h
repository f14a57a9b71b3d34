// What the commands that read an instrument do first: the plug-in loaded
// (with its VISA library), the instrument opened, its channels listed and
// the names asked for matched; every failure said on standard error.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ChannelMatch.h"
#include "PluginLibrary.h"
#include "PluginSession.h"

namespace zvds_tool {

struct Context;

struct OpenedChannels {
    std::unique_ptr<zhost::PluginLibrary> plugin;
    std::unique_ptr<zhost::PluginSession> session;
    std::vector<zhost::ChannelInfo> offered;  // every channel of the instrument
    // The channels asked for, in the instrument's spelling (every offered one
    // when none are named and `all`); empty when none are named otherwise.
    std::vector<zhost::ChannelInfo> chosen;
};

// kOk with `opened` filled, or the exit status after saying why.
int OpenChannels(const Context& ctx, const std::string& plugin, const std::string& address,
                 const std::vector<std::string>& names, bool all, OpenedChannels& opened);

}  // namespace zvds_tool
