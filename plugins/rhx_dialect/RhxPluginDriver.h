// The PluginDriver of a family of the RHX dialect, made from its table: the
// driver's entries are plain functions, so each table gets its own
// instantiation of three small adapters.
#pragma once

#include <cstdint>

#include "PluginDriver.h"
#include "RhxFamily.h"
#include "RhxFamilyDialogue.h"

namespace zvds {
namespace rhx {

template <const FamilyTable& kFamily>
struct FamilyAdapters {
    static void Identify(CGpibDevice& device) { IdentifyFamily(device, kFamily); }
    static void EnumerateChannels(CGpibDevice& device, const ChannelSink& sink) {
        EnumerateFamilyChannels(device, sink, kFamily);
    }
    static void ReadWaveform(CGpibDevice& device, const char* channel, uint16_t* samples) {
        // The block lives on the stack at the family's own size: no
        // allocation during a read.
        uint8_t block[kFamily.blockBytes];
        ReadFamilyWaveform(device, kFamily, channel, block, samples);
    }
};

template <const FamilyTable& kFamily>
constexpr PluginDriver MakePluginDriver(const char* familyName, bool ownsNoSuchChannelMessage) {
    return PluginDriver{
        familyName,
        ownsNoSuchChannelMessage,
        FamilyAdapters<kFamily>::Identify,
        FamilyAdapters<kFamily>::EnumerateChannels,
        FamilyAdapters<kFamily>::ReadWaveform,
        nullptr,  // nothing to do before the session closes
    };
}

}  // namespace rhx
}  // namespace zvds
