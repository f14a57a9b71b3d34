// dso_rvt8800: the maker's RVT8800/8800U series, in the RHX4402A dialect.
#include <iterator>

#include "PluginDriver.h"
#include "RhxPluginDriver.h"
#include "Rvt8800Conversion.h"

namespace {

using namespace zvds;

const char* const kChannels[] = {"CH1", "CH2", "MEM1", "MEM2"};

const char* const kSetup[] = {
    "WAV STA 0",    // transfer range starts at point 0
    "WAV END 7",    // and ends at range code 7, the whole record
    "WAV COD BYT",  // transfer one byte per point
};

constexpr rhx::FamilyTable kFamily = {
    {"RVT88", '1'},  // the bound is '1': a model digit of '0' does not pass
    {rhx::ChannelRule::kEachAnsweringOn, kChannels, std::size(kChannels),
     static_cast<int32_t>(rvt8800::kSamples)},
    {nullptr, nullptr, nullptr},  // no pause handling: the pause state is left alone
    kSetup,
    std::size(kSetup),
    rvt8800::kBlockBytes,
    rvt8800::ConvertBytes,
};

constexpr PluginDriver kDriver =
    rhx::MakePluginDriver<kFamily>(ZVDS_PLUGIN_FAMILY, ZVDS_PLUGIN_OWNS_NO_SUCH_CHANNEL_MESSAGE);

}  // namespace

const zvds::PluginDriver& zvds::ThisPlugin() {
    return kDriver;
}
