/*
 * Turns an RhxModel into the property table that TableInstrument serves, and converts records into
 * the bytes that "WAV OUT" returns. DialectTable chooses the properties from the model: a vmode
 * query only for kByVerticalMode, a pause reply shaped by the pause word, numbered block-range
 * settings when there is more than one block, and an ON/OFF property per channel only for
 * kEachAnsweringOn. SetRecord packs codes into m_records through SetRecordReply. RecordReply reads
 * them back and, for a blocked model, slices them by the current start and end properties.
 */
#include "RhxDialectInstrument.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace zsim {

namespace {

// "3" -> 3: digits (strtoul's number) and nothing after them; none for any
// other text.
std::optional<unsigned> ParseNumber(const std::string& text) {
    char* end = nullptr;
    const unsigned long number = strtoul(text.c_str(), &end, 10);
    // The empty check refuses "", end left at the start means no digits were read, and any
    // trailing character such as in "3x" refuses the whole text.
    if (text.empty() || end == text.c_str() || *end != '\0') {
        return std::nullopt;
    }
    return static_cast<unsigned>(number);
}

bool IsNumber(const std::string& text) {
    return ParseNumber(text).has_value();
}

// The dialect as data: what each query answers and what each setter takes.
TableInstrument::Table DialectTable(const RhxModel& model) {
    TableInstrument::Table table;
    table.identityQuery = "MODEL?";
    table.lineEnd = "\n";
    table.recordQuery = "WAV OUT ";
    const std::string& pause = model.pauseWord;
    // Only the word PAU is repeated in the pause reply: PAU? answers "PAU ON", while another word
    // such as PAUSE answers just "ON".
    const bool named = pause == "PAU";
    if (model.channelRule == RhxChannelRule::kByVerticalMode) {
        table.properties.push_back({"vmode", "", "VMODE?", "%\n", {}, nullptr, "DUAL"});
    }
    table.properties.push_back({"mode", "", "MOD?", "%\n", {}, nullptr, "STORAGE"});
    table.properties.push_back({"pause",
                                pause + " ",
                                pause + "?",
                                named ? pause + " %\n" : "%\n",
                                {"ON", "OFF"},
                                nullptr,
                                "OFF"});
    // With several blocks, start and end take only decimal numbers through IsNumber and begin at
    // the full range; for example, eight blocks start at 0 and end at 7.
    if (model.blocks > 1) {
        // The block range, by number.
        table.properties.push_back({"start", "WAV STA ", "", "", {}, IsNumber, "0"});
        table.properties.push_back(
            {"end", "WAV END ", "", "", {}, IsNumber, std::to_string(model.blocks - 1)});
    } else {
        // A single-block model also keeps a coding setting, and all three settings take any text
        // and start empty; RecordReply then never reads them.
        table.properties.push_back({"coding", "WAV COD ", "", "", {}, nullptr, ""});
        table.properties.push_back({"start", "WAV STA ", "", "", {}, nullptr, ""});
        table.properties.push_back({"end", "WAV END ", "", "", {}, nullptr, ""});
    }
    // Only models that report channels one by one get a per-channel property, each starting OFF
    // and answering with its own name before the value.
    if (model.channelRule == RhxChannelRule::kEachAnsweringOn) {
        for (const std::string& name : model.channels) {
            table.properties.push_back({name, "", name + "?", name + " %\n", {}, nullptr, "OFF"});
        }
    }
    return table;
}

}  // namespace

// The base is constructed before m_model, so DialectTable reads model before the move empties it.
RhxDialectInstrument::RhxDialectInstrument(RhxModel model)
    : TableInstrument(DialectTable(model)), m_model(std::move(model)) {
    SetIdentity(m_model.identity);
}

std::vector<std::string> RhxDialectInstrument::PauseCommands() const {
    std::vector<std::string> applied;
    for (const std::string& command : Commands()) {
        // Keeps, in received order, only the commands exactly equal to the pause word followed by
        // " ON" or " OFF"; "PAU on" or extra spaces are not kept.
        if (command == m_model.pauseWord + " ON" || command == m_model.pauseWord + " OFF") {
            applied.push_back(command);
        }
    }
    return applied;
}

void RhxDialectInstrument::SetAllChannels(bool on) {
    for (const std::string& name : m_model.channels) {
        SetChannelOn(name, on);
    }
}

RhxDialectInstrument::Settings RhxDialectInstrument::State() const {
    return Settings{PropertyValue("coding"), PropertyValue("start"), PropertyValue("end")};
}

bool RhxDialectInstrument::SetRecord(const std::string& channel,
                                     const std::vector<int32_t>& codes) {
    const std::vector<std::string>& names = m_model.channels;
    // The call is refused when the channel is not one of the model's, or when the model fixes a
    // length (points nonzero) and the code count differs; the RHX6104 needs exactly 1024 codes.
    if (std::find(names.begin(), names.end(), channel) == names.end() ||
        (m_model.points != 0 && codes.size() != m_model.points)) {
        return false;
    }
    std::string bytes;
    // With two bytes per code the high byte goes first, so 65472 (0xFFC0) becomes 0xFF, 0xC0; with
    // one byte only the low eight bits remain.
    bytes.reserve(codes.size() * m_model.bytesPerCode);
    for (int32_t code : codes) {
        if (m_model.bytesPerCode == 2) {
            bytes.push_back(static_cast<char>((code >> 8) & 0xFF));
        }
        bytes.push_back(static_cast<char>(code & 0xFF));
    }
    SetRecordReply(channel, std::move(bytes));
    return true;
}

bool RhxDialectInstrument::RecordReply(const std::string& channel, std::string& block) const {
    auto it = m_records.find(channel);
    if (it == m_records.end()) {
        return false;
    }
    if (m_model.blocks <= 1) {
        block = it->second;
        return true;
    }
    // A start or end that does not parse counts as block 0.
    const unsigned start = ParseNumber(PropertyValue("start")).value_or(0);
    const unsigned end = ParseNumber(PropertyValue("end")).value_or(0);
    // A reversed or oversized range sends nothing; with 8 blocks, either end 8 or start 3 with end
    // 2 returns false.
    if (start > end || end >= m_model.blocks) {
        return false;  // nothing to send: the controller's read times out
    }
    // The block size is the record's bytes divided by blocks: 1024 one-byte codes in 8 blocks make
    // 128 bytes, so start 2 and end 3 send bytes 256 to 511; any remainder bytes are never sent.
    const size_t bytes = it->second.size() / m_model.blocks;
    block = it->second.substr(start * bytes, (end - start + 1) * bytes);
    return true;
}

}  // namespace zsim
