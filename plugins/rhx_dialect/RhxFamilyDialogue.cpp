/*
 * Runs the three dialogues of an RHX family over its FamilyTable. Identification goes straight to
 * Identify, and channel discovery picks its routine by the table's channel rule. A waveform read
 * chains these steps in order: the storage check, an optional pause, the set-up commands, the
 * block request and the family's conversion. The pause state is queried before anything is
 * written, so the pause is lifted afterwards only for an instrument that was running.
 */
#include "RhxFamilyDialogue.h"

#include <string>

#include "GpibException.h"
#include "Messages.h"
#include "Query.h"
#include "ReplyText.h"
#include "RhxDialect.h"

namespace zvds {
namespace rhx {

void IdentifyFamily(CGpibDevice& device, const FamilyTable& family) {
    Identify(device, family.model);
}

void EnumerateFamilyChannels(CGpibDevice& device, const ChannelSink& sink,
                             const FamilyTable& family) {
    const ChannelTable& channels = family.channels;
    switch (channels.rule) {
        case ChannelRule::kEachAnsweringOn:
            ScanChannels(device, sink, channels.names, channels.count, channels.points);
            break;
        case ChannelRule::kByVerticalMode:
            ChooseByVerticalMode(device, sink, channels.names, channels.count, channels.points);
            break;
    }
}

void ReadFamilyWaveform(CGpibDevice& device, const FamilyTable& family, const char* channel,
                        uint8_t* block, uint16_t* samples) {
    RequireStorageMode(device);

    const PauseCommands& pause = family.pause;
    // A null query marks a family without pause handling; its on and off commands are then never
    // sent.
    const bool pauses = pause.query != nullptr;
    // The pause is lifted afterwards only when it was not there already.
    const bool wasPaused = pauses && Contains(Query(device, pause.query), "ON");

    for (size_t i = 0; i < family.setupCount; ++i) {
        device.WriteString(family.setup[i]);
    }
    if (pauses) {
        device.WriteString(pause.on);
    }

    const uint32_t received =
        RequestWaveform(device, channel, block, static_cast<int32_t>(family.blockBytes));
    if (!family.convert(block, received, samples)) {
        ThrowGpibException(&device, kMsgBadResponse);
    }

    // Reached only when the conversion succeeded; the exception raised above skips it, leaving the
    // instrument paused.
    if (pauses && !wasPaused) {
        device.WriteString(pause.off);
    }
}

}  // namespace rhx
}  // namespace zvds
