// A plug-in for the core's tests: no identification, three fixed channels and
// a small waveform dialogue that exercises text and binary reads.
#include <string>

#include "GpibException.h"
#include "PluginDriver.h"

namespace {

void Identify(CGpibDevice&) {}

void Enumerate(CGpibDevice&, const zvds::ChannelSink& sink) {
    static const char* const kNames[] = {"A", "B", "C"};
    zvds::OfferAll(sink, kNames, 3, 16);
}

// "WAV? <channel>" answers "OK" or "ERR <number>"; then "DATA?" answers 32 bytes.
void ReadWaveform(CGpibDevice& device, const char* channel, uint16_t* samples) {
    device.WriteString(std::string("WAV? ") + channel);
    std::string reply;
    device.ReadString(reply);
    if (reply.compare(0, 4, "ERR ") == 0) {
        ThrowGpibException(&device, std::stoi(reply.substr(4)));
    }
    device.WriteString("DATA?");
    device.ReadBytes(samples, 32);
}

const zvds::PluginDriver kDriver = {
    ZVDS_PLUGIN_FAMILY,  // registry key, from the plug-in's declaration
    ZVDS_PLUGIN_OWNS_NO_SUCH_CHANNEL_MESSAGE,
    Identify,
    Enumerate,
    ReadWaveform,
    nullptr,  // nothing to undo before the session closes
};

}  // namespace

const zvds::PluginDriver& zvds::ThisPlugin() {
    return kDriver;
}
