// dso_rhx4402: the maker's RHX4402A and RHX4403A oscilloscopes.
#include <iterator>

#include "PluginDriver.h"
#include "Rhx4402Conversion.h"
#include "RhxPluginDriver.h"

namespace {

using namespace zvds;

const char* const kChannels[] = {"CH1", "CH2", "CH3", "CH4", "REF1", "REF2", "REF3", "REF4"};

const char* const kSetup[] = {
    "WAV COD WOR",  // transfer 16-bit words
    "WAV STA DIS",  // from the first point shown
    "WAV END DIS",  // to the last point shown
};

// The instrument is paused for the transfer.
constexpr rhx::FamilyTable kFamily = {
    {"RHX44", '2'},  // RHX4402 and RHX4403 pass; RHX4400 and RHX4401 do not
    {rhx::ChannelRule::kEachAnsweringOn, kChannels, std::size(kChannels),
     static_cast<int32_t>(rhx4402::kSamples)},
    {
        "PAU?",     // is it paused?
        "PAU ON",   // hold the trace still for the transfer
        "PAU OFF",  // let the acquisition run again
    },
    kSetup,
    std::size(kSetup),
    rhx4402::kBlockBytes,
    rhx4402::ConvertWords,
};

constexpr PluginDriver kDriver =
    rhx::MakePluginDriver<kFamily>(ZVDS_PLUGIN_FAMILY, ZVDS_PLUGIN_OWNS_NO_SUCH_CHANNEL_MESSAGE);

}  // namespace

const zvds::PluginDriver& zvds::ThisPlugin() {
    return kDriver;
}
