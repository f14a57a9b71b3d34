/*
 * Loads the plug-in, opens a session on the address, asks the plug-in for the instrument's
 * channels and picks the ones wanted. It returns an exit status at the first step that fails. Each
 * step fills a member of `opened` before the next step runs, so on a failure the caller still
 * holds whatever was made up to that point.
 */
#include "OpenChannels.h"

#include <iostream>

#include "Context.h"
#include "OpenFailure.h"
#include "VisaSetup.h"

namespace zvds_tool {

int OpenChannels(const Context& ctx, const std::string& plugin, const std::string& address,
                 const std::vector<std::string>& names, bool all, OpenedChannels& opened) {
    int status = kOk;
    opened.plugin = PreparePlugin(ctx, plugin, status);
    if (!opened.plugin) {
        return status;
    }
    int32_t result = 0;
    // The session is kept even when it does not open, and `result` carries the plug-in's code for
    // ReportOpenFailure to explain.
    opened.session = std::make_unique<zhost::PluginSession>(*opened.plugin, address, result);
    if (!opened.session->IsOpen()) {
        ReportOpenFailure(*opened.plugin, address, result, ctx);
        return kInstrumentFailure;
    }
    opened.offered = opened.plugin->Channels(opened.session->Handle(), result);
    if (result != 0) {
        std::cerr << "zvds: listing the channels: " << opened.plugin->Message(result, address)
                  << "\n";
        return kInstrumentFailure;
    }
    // `all` takes precedence, and any names given alongside it are ignored.
    if (all) {
        opened.chosen = opened.offered;
        return kOk;
    }
    // With no names and no `all`, `chosen` stays empty and the call still succeeds.
    if (names.empty()) {
        return kOk;
    }
    // A name that matches no offered channel is a usage error (kUsage), not an instrument failure.
    const zhost::ChannelMatch match = zhost::MatchChannels(names, opened.offered);
    if (!match.error.empty()) {
        std::cerr << "zvds: " << match.error << "\n";
        return kUsage;
    }
    opened.chosen = match.channels;
    return kOk;
}

}  // namespace zvds_tool
