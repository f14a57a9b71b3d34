// Morvane RHX6000 series: identified by "MODEL?", channels chosen by the
// vertical mode, waveforms read paused as 1024 one-byte points.
#include <iterator>

#include "PluginDriver.h"
#include "Rhx6000Conversion.h"
#include "RhxPluginDriver.h"

namespace {

using namespace zvds;

// The two inputs, then the twenty reference memories.
const char* const kChannels[] = {
    "CH1",   "CH2",   "REF1",  "REF2",  "REF3",  "REF4",  "REF5",  "REF6",
    "REF7",  "REF8",  "REF9",  "REF10", "REF11", "REF12", "REF13", "REF14",
    "REF15", "REF16", "REF17", "REF18", "REF19", "REF20",
};

const char* const kSetup[] = {
    "WAV STA 0",  // the transfer starts at the first block ...
    "WAV END 7",  // ... and ends at the last: the whole record
};

constexpr rhx::FamilyTable kFamily = {
    {"RHX6", rhx::kNoModelDigit},  // the model id, e.g. RHX6104
    {rhx::ChannelRule::kByVerticalMode, kChannels, std::size(kChannels),
     static_cast<int32_t>(rhx6000::kPoints)},
    {
        "PAUSE?",     // run state
        "PAUSE ON",   // hold the record still during the transfer
        "PAUSE OFF",  // let it run again, as it was
    },
    kSetup,
    std::size(kSetup),
    rhx6000::kPoints,
    rhx6000::ConvertWaveform,
};

constexpr PluginDriver kDriver =
    rhx::MakePluginDriver<kFamily>(ZVDS_PLUGIN_FAMILY, ZVDS_PLUGIN_OWNS_NO_SUCH_CHANNEL_MESSAGE);

}  // namespace

const zvds::PluginDriver& zvds::ThisPlugin() {
    return kDriver;
}
