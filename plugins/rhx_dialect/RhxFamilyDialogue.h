// The three dialogues of a plug-in of the RHX dialect, run over its family's
// table: identification, channels and one waveform read.
#pragma once

#include <cstdint>

#include "GpibDevice.h"
#include "PluginDriver.h"
#include "RhxFamily.h"

namespace zvds {
namespace rhx {

// Raises 1223 unless the reply to "MODEL?" names one of the family's models.
void IdentifyFamily(CGpibDevice& device, const FamilyTable& family);

// Offers the channels that hold a trace, by the family's channel rule.
void EnumerateFamilyChannels(CGpibDevice& device, const ChannelSink& sink,
                             const FamilyTable& family);

// Storage-mode check, pause query, set-up, pause, "WAV OUT <channel>" and
// the read of family.blockBytes into `block`, conversion into `samples`, and
// the pause lifted when the instrument was running before. A failure after
// the pause leaves the instrument paused, and the samples untouched.
void ReadFamilyWaveform(CGpibDevice& device, const FamilyTable& family, const char* channel,
                        uint8_t* block, uint16_t* samples);

}  // namespace rhx
}  // namespace zvds
