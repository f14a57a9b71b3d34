// The channels a person names, matched against those an instrument offers.
#pragma once

#include <string>
#include <vector>

#include "PluginLibrary.h"

namespace zhost {

struct ChannelMatch {
    std::vector<ChannelInfo> channels;  // in the instrument's spelling and point count
    std::string error;                  // empty when every name matched
};

// Matches `requested` against `offered` without regard to case. An unknown
// name gives an error naming the valid ones and the closest.
ChannelMatch MatchChannels(const std::vector<std::string>& requested,
                           const std::vector<ChannelInfo>& offered);

}  // namespace zhost
