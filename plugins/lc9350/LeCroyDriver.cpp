// dso_lc9350: LeCroy 9350 and 9354 oscilloscopes. Identification, channel
// lists and the waveform dialogue; the conversion is in LeCroyConversion.cpp.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "GpibDevice.h"
#include "GpibException.h"
#include "LeCroyConversion.h"
#include "Messages.h"
#include "PluginDriver.h"
#include "Query.h"
#include "ReplyText.h"

namespace zvds {
namespace lc9350 {

namespace {

// Process-wide: the instrument identified last decides every handle's list.
// Atomic so that opens and enumerations on several threads do not race.
std::atomic<bool> g_fourChannels{false};

const char* const kFourChannelNames[] = {"C1", "C2", "C3", "C4", "M1", "M2",
                                         "M3", "M4", "TA", "TB", "TC", "TD"};
const char* const kTwoChannelNames[] = {"C1", "C2", "M1", "M2", "M3", "M4", "TA", "TB", "TC", "TD"};

void Identify(CGpibDevice& device) {
    std::string reply = Query(device, "*IDN?");  // maker, model, serial number, firmware
    TrimTrailingSpace(reply);
    // The 9350 test comes first: a reply naming both counts as a 9350.
    if (Contains(reply, "LECROY,9350")) {
        g_fourChannels.store(false);
    } else if (Contains(reply, "LECROY,9354")) {
        g_fourChannels.store(true);
    } else {
        ThrowGpibException(&device, kMsgDifferentModel);
    }
}

void EnumerateChannels(CGpibDevice&, const ChannelSink& sink) {
    if (g_fourChannels.load()) {
        OfferAll(sink, kFourChannelNames, sizeof(kFourChannelNames) / sizeof(kFourChannelNames[0]),
                 kSamples);
    } else {
        OfferAll(sink, kTwoChannelNames, sizeof(kTwoChannelNames) / sizeof(kTwoChannelNames[0]),
                 kSamples);
    }
}

void ReadWaveform(CGpibDevice& device, const char* channel, uint16_t* samples) {
    // The reply buffer is too big for a host thread's stack.
    std::unique_ptr<uint8_t[]> reply(new uint8_t[kReplySize]);
    // Every 4th point, at most 12288 of them, from the first, all segments.
    device.WriteString("WFSU SP,4,NP,12288,FP,0,SN,0");
    // Descriptor and data points of the trace, as one block after the response header.
    device.WriteJoined(channel, ":WAVEFORM?");
    uint32_t received = 0;
    device.ReadBlockCounted(reply.get(), kReplySize, received);
    const int32_t result = ConvertWaveformReply(reply.get(), received, samples);
    if (result != 0) {
        ThrowGpibException(&device, result);
    }
}

const PluginDriver kDriver = {
    ZVDS_PLUGIN_FAMILY,  // registry key, from the plug-in's declaration
    ZVDS_PLUGIN_OWNS_NO_SUCH_CHANNEL_MESSAGE,
    Identify,
    EnumerateChannels,
    ReadWaveform,
    nullptr,  // the common close
};

}  // namespace
}  // namespace lc9350
}  // namespace zvds

const zvds::PluginDriver& zvds::ThisPlugin() {
    return zvds::lc9350::kDriver;
}
