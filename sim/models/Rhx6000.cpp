#include "Rhx6000.h"

#include <cstdlib>
#include <optional>

namespace zsim {

namespace {

// "3" -> 3: digits (strtoul's number) and nothing after them; none for any
// other text.
std::optional<unsigned> ParseNumber(const std::string& text) {
    char* end = nullptr;
    const unsigned long number = strtoul(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0') {
        return std::nullopt;
    }
    return static_cast<unsigned>(number);
}

bool IsNumber(const std::string& text) {
    return ParseNumber(text).has_value();
}

std::vector<std::string> ChannelNames() {
    std::vector<std::string> names = {"CH1", "CH2"};
    for (int i = 1; i <= 20; ++i) {
        names.push_back("REF" + std::to_string(i));
    }
    return names;
}

// The instrument as data: what each query answers and what each setter takes.
TableInstrument::Table Rhx6000Table() {
    TableInstrument::Table table;
    table.identityQuery = "MODEL?";
    table.lineEnd = "\n";
    table.recordQuery = "WAV OUT ";
    table.properties = {
        {"vmode", "", "VMODE?", "%\n", {}, nullptr, "DUAL"},
        {"mode", "", "MOD?", "%\n", {}, nullptr, "STORAGE"},
        {"pause", "PAUSE ", "PAUSE?", "%\n", {"ON", "OFF"}, nullptr, "OFF"},
        {"start", "WAV STA ", "", "", {}, IsNumber, "0"},
        {"end", "WAV END ", "", "", {}, IsNumber, std::to_string(Rhx6000::kBlocks - 1)},
    };
    return table;
}

}  // namespace

Rhx6000::Rhx6000() : TableInstrument(Rhx6000Table()) {
    SetIdentity("RHX6104");
    for (const std::string& name : ChannelNames()) {
        m_records[name];
        SetRecord(name, DefaultRecord(name));
    }
}

std::vector<int32_t> Rhx6000::DefaultRecord(const std::string& channel) {
    // A ramp that starts at a value of its own for every channel.
    unsigned seed = 0;
    for (char c : channel) {
        seed = seed * 31 + static_cast<unsigned char>(c);
    }
    std::vector<int32_t> codes(kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
        codes[i] = static_cast<uint8_t>(seed + i);
    }
    return codes;
}

bool Rhx6000::SetRecord(const std::string& channel, const std::vector<int32_t>& codes) {
    auto it = m_records.find(channel);
    if (it == m_records.end() || codes.size() != kPoints) {
        return false;
    }
    it->second.assign(codes.size(), '\0');
    for (size_t i = 0; i < codes.size(); ++i) {
        it->second[i] = static_cast<char>(codes[i] & 0xFF);
    }
    return true;
}

unsigned Rhx6000::WaveStart() const {
    return ParseNumber(PropertyValue("start")).value_or(0);
}

unsigned Rhx6000::WaveEnd() const {
    return ParseNumber(PropertyValue("end")).value_or(0);
}

bool Rhx6000::RecordReply(const std::string& channel, std::string& block) const {
    auto it = m_records.find(channel);
    const unsigned start = WaveStart();
    const unsigned end = WaveEnd();
    if (it == m_records.end() || start > end || end >= kBlocks) {
        return false;  // nothing to send: the controller's read times out
    }
    const size_t points = kPoints / kBlocks;
    block = it->second.substr(start * points, (end - start + 1) * points);
    return true;
}

}  // namespace zsim
