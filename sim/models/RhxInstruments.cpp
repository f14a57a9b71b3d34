/*
 * Defines a dialect instrument that answers MODEL?, MOD?, PAU?, per-channel queries and WAV OUT
 * from a fixed property table, plus two models built on it. The constructor builds the table from
 * the channel list, then stores the channels and the bytes per code. SetRecord packs codes into
 * bytes kept in m_blocks, and RecordReply returns those bytes whole. Rhx4402Instrument and
 * Rvt8800Instrument each switch CH1 on and load one ramp into every channel.
 */
#include "RhxInstruments.h"

#include <algorithm>

namespace zsim {

namespace {

// The dialect as data: what each query answers and what each setter takes.
TableInstrument::Table DialectTable(const std::vector<std::string>& channels) {
    TableInstrument::Table table;
    table.identityQuery = "MODEL?";
    table.lineEnd = "\n";
    table.recordQuery = "WAV OUT ";
    // Every instance gets these same five properties; the WAV COD, STA and END settings take any
    // text and start empty, and only the channel list adds further entries.
    table.properties = {
        {"mode", "", "MOD?", "%\n", {}, nullptr, "STORAGE"},
        {"pause", "PAU ", "PAU?", "PAU %\n", {"ON", "OFF"}, nullptr, "OFF"},
        {"coding", "WAV COD ", "", "", {}, nullptr, ""},
        {"start", "WAV STA ", "", "", {}, nullptr, ""},
        {"end", "WAV END ", "", "", {}, nullptr, ""},
    };
    for (const std::string& name : channels) {
        table.properties.push_back({name, "", name + "?", name + " %\n", {}, nullptr, "OFF"});
    }
    return table;
}

}  // namespace

// The table is built from channels before the member initialisers move them into m_channelNames.
RhxDialectInstrument::RhxDialectInstrument(std::string identity, std::vector<std::string> channels,
                                           size_t bytesPerCode)
    : TableInstrument(DialectTable(channels)),
      m_channelNames(std::move(channels)),
      m_bytesPerCode(bytesPerCode) {
    SetIdentity(std::move(identity));
}

std::vector<std::string> RhxDialectInstrument::PauseCommands() const {
    std::vector<std::string> applied;
    for (const std::string& command : Commands()) {
        // Only the exact texts "PAU ON" and "PAU OFF" are kept, in the order they were received.
        if (command == "PAU ON" || command == "PAU OFF") {
            applied.push_back(command);
        }
    }
    return applied;
}

void RhxDialectInstrument::SetAllChannels(bool on) {
    for (const std::string& name : m_channelNames) {
        SetChannelOn(name, on);
    }
}

bool RhxDialectInstrument::SetRecord(const std::string& channel,
                                     const std::vector<int32_t>& codes) {
    // Any code count is accepted; only a channel outside m_channelNames is refused.
    if (std::find(m_channelNames.begin(), m_channelNames.end(), channel) == m_channelNames.end()) {
        return false;
    }
    std::string bytes;
    bytes.reserve(codes.size() * m_bytesPerCode);
    for (int32_t code : codes) {
        // With two bytes per code the high byte goes first, so 1000 (0x03E8) becomes 0x03, 0xE8.
        if (m_bytesPerCode == 2) {
            bytes.push_back(static_cast<char>((code >> 8) & 0xFF));
        }
        bytes.push_back(static_cast<char>(code & 0xFF));
    }
    SetRecordReply(channel, std::move(bytes));
    return true;
}

bool RhxDialectInstrument::RecordReply(const std::string& channel, std::string& block) const {
    auto it = m_blocks.find(channel);
    if (it == m_blocks.end()) {
        return false;
    }
    // The whole stored block is sent; the WAV STA and END settings do not limit it.
    block = it->second;
    return true;
}

Rhx4402Instrument::Rhx4402Instrument()
    : RhxDialectInstrument("RHX4402A", {"CH1", "CH2", "CH3", "CH4", "REF1", "REF2", "REF3", "REF4"},
                           2) {
    SetChannelOn("CH1", true);
    std::vector<int32_t> ramp(kWords);
    for (size_t i = 0; i < kWords; ++i) {
        ramp[i] = static_cast<int32_t>(i * 64);
    }
    for (const std::string& name : ChannelNames()) {
        SetRecord(name, ramp);
    }
}

Rvt8800Instrument::Rvt8800Instrument()
    : RhxDialectInstrument("RVT8801", {"CH1", "CH2", "MEM1", "MEM2"}, 1) {
    SetChannelOn("CH1", true);
    std::vector<int32_t> ramp(kBytes);
    for (size_t i = 0; i < kBytes; ++i) {
        // The 0xFF mask repeats 0 to 255 sixteen times over the 4096 codes.
        ramp[i] = static_cast<int32_t>(i & 0xFF);
    }
    for (const std::string& name : ChannelNames()) {
        SetRecord(name, ramp);
    }
}

}  // namespace zsim
