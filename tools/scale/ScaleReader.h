// Asks an instrument for its scale after a plug-in read one of its channels,
// on the plug-in's own VISA session, and turns the samples into volts and
// seconds (ChannelVolts). zvds read does this after every read of every
// channel; a live view would too.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChannelVolts.h"
#include "SessionQuery.h"

namespace zvds_tool {

// "lc9350, tds300": the short names of the families that tell their scale.
std::string ScaleTellingFamilies();

class ScaleReader {
public:
    // For the plug-in of a short name ("lc9350"); a plug-in whose family
    // tells no scale, or that the tool does not know, gets none.
    explicit ScaleReader(const std::string& plugin);

    // Whether the family tells its scale.
    bool TellsScale() const { return m_dialogue != nullptr; }

    // Right after the plug-in read `samples` of `channel` on `handle` (the
    // VISA session number): the samples in volts and seconds, or the reason
    // they stay in codes (newReason where a person should hear it). A
    // channel whose query got no answer (a VISA failure, a time-out) is not
    // asked again: it keeps that reason.
    ChannelVolts Read(int32_t handle, const std::string& channel,
                      const std::vector<uint16_t>& samples);

private:
    ChannelVolts Ask(int32_t handle, const std::string& channel,
                     const std::vector<uint16_t>& samples);

    const zvds::ScaleDialogue* m_dialogue;
    std::unique_ptr<zhost::SessionQuery> m_query;     // bound at the first read
    std::map<std::string, std::string> m_unanswered;  // channel: why it is not asked again
    std::map<std::string, std::string> m_told;        // channel: the reason said last
};

}  // namespace zvds_tool
