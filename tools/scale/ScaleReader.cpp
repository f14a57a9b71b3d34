/*
 * Asks the instrument for each channel's scale on the plug-in's own VISA session and converts the
 * samples through ApplyScale. Read wraps Ask and decides, for each channel, whether a reason for
 * staying in codes is new. Ask remembers channels that got no VISA answer and stops querying them.
 * A reply that does not parse is asked for again at the next read.
 */
#include "ScaleReader.h"

#include "VisaStatus.h"
#include "ZvdsScales.h"

namespace zvds_tool {

std::string ScaleTellingFamilies() {
    std::string names;
    // The table ends with an entry whose short name is null; names are joined with a comma and a
    // space.
    for (const zvds_scales::Entry* e = zvds_scales::kScales; e->shortName != nullptr; ++e) {
        names += (names.empty() ? "" : ", ") + std::string(e->shortName);
    }
    return names;
}

ScaleReader::ScaleReader(const std::string& plugin)
    : m_dialogue(zvds_scales::FindScale(plugin.c_str())) {}

ChannelVolts ScaleReader::Read(int32_t handle, const std::string& channel,
                               const std::vector<uint16_t>& samples) {
    ChannelVolts volts = Ask(handle, channel, samples);
    if (volts.known) {
        // Forgetting the last reason after a success makes the next failure count as new again.
        m_told.erase(channel);
    } else if (!volts.reason.empty()) {
        auto told = m_told.find(channel);
        // The reason is new when the channel had no reason told before, or a different one. An
        // empty reason (no dialogue) leaves the record untouched.
        volts.newReason = told == m_told.end() || told->second != volts.reason;
        m_told[channel] = volts.reason;
    }
    return volts;
}

ChannelVolts ScaleReader::Ask(int32_t handle, const std::string& channel,
                              const std::vector<uint16_t>& samples) {
    ChannelVolts unknown;
    if (m_dialogue == nullptr) {
        return unknown;
    }
    auto silent = m_unanswered.find(channel);
    if (silent != m_unanswered.end()) {
        unknown.reason = silent->second;
        return unknown;
    }
    // Created at the first query only, so a family with no dialogue never makes one.
    if (!m_query) {
        m_query = std::make_unique<zhost::SessionQuery>();
    }
    const std::string query = m_dialogue->query(channel);
    std::string reply;
    const ViStatus status = m_query->Query(static_cast<ViSession>(handle), query,
                                           m_dialogue->reply == zvds::ScaleReply::kBlock,
                                           m_dialogue->replyLimit, reply);
    if (status < VI_SUCCESS) {
        unknown.reason = "no answer to \"" + query + "\" (" +
                         zhost::VisaStatusText(status, "the instrument") + "); not asked again";
        // Only VISA failures are remembered; an unparsable answer below is not, so that channel is
        // queried again at its next read.
        m_unanswered[channel] = unknown.reason;
        return unknown;
    }
    ChannelVolts volts = ApplyScale(*m_dialogue, reinterpret_cast<const uint8_t*>(reply.data()),
                                    reply.size(), samples);
    if (!volts.known) {
        volts.reason = "the answer to \"" + query + "\" gives no scale: " + volts.reason;
    }
    return volts;
}

}  // namespace zvds_tool
