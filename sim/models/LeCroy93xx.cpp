/*
 * Simulates the oscilloscope's handling of GPIB program messages. Handle splits each message at
 * ';', Execute runs each command against the header mode, the WFSU transfer settings and the
 * per-channel 16-bit records, and the query answers are joined into one response. Waveform queries
 * build a 346-byte descriptor at fixed offsets with the big-endian Put helpers, then append the
 * points that SelectPoints picks. Commands that are not recognised or are malformed are kept in
 * m_errors and get no answer. The protected overrides give this model's channel names, record
 * length limit, point times and codes.
 */
#include "LeCroy93xx.h"

#include "../Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zsim {

namespace {

// Message units without blanks around them.
std::vector<std::string> SplitTrimmed(const std::string& text, char separator) {
    // Handle skips any part that is empty after trimming.
    std::vector<std::string> parts = Split(text, separator);
    for (std::string& part : parts) {
        part = Trim(part);
    }
    return parts;
}

// Splits "HEADER arguments" at the first blank.
void SplitHeader(const std::string& command, std::string& header, std::string& arguments) {
    // Example: "C1:WF? DESC" gives header "C1:WF?" and arguments "DESC"; with no blank, npos makes
    // substr take the whole command and leaves arguments empty.
    const size_t blank = command.find(' ');
    header = command.substr(0, blank);
    arguments = blank == std::string::npos ? std::string() : Trim(command.substr(blank + 1));
}

void PutU16(std::string& d, size_t at, uint16_t v) {
    // Most significant byte first, matching COMM_ORDER HIFIRST; it overwrites bytes of the
    // pre-sized descriptor.
    d[at] = static_cast<char>(v >> 8);
    d[at + 1] = static_cast<char>(v & 0xFF);
}

void PutU32(std::string& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        d[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    }
}

void PutFloat(std::string& d, size_t at, float v) {
    uint32_t bits = 0;
    // memcpy takes the float's bit pattern without conversion.
    memcpy(&bits, &v, sizeof(bits));
    PutU32(d, at, bits);
}

void PutDouble(std::string& d, size_t at, double v) {
    uint64_t bits = 0;
    memcpy(&bits, &v, sizeof(bits));
    // High word first, so all eight bytes go most significant first.
    PutU32(d, at, static_cast<uint32_t>(bits >> 32));
    PutU32(d, at + 4, static_cast<uint32_t>(bits));
}

void PutText(std::string& d, size_t at, size_t width, const std::string& text) {
    // Text that would fill the field keeps only width - 1 bytes, so the zero-filled descriptor
    // always leaves a terminating zero; a 16-byte field keeps at most 15 characters.
    memcpy(&d[at], text.data(), text.size() < width ? text.size() : width - 1);
}

// Offsets of the LECROY_2_2 descriptor fields that the simulator fills.
enum Offset : size_t {
    // Byte offsets into the 346-byte descriptor; every field not listed stays zero.
    kDescriptorName = 0,
    kTemplateName = 16,
    kCommType = 32,
    kCommOrder = 34,
    kWaveDescriptor = 36,
    kWaveArray1 = 60,
    kInstrumentName = 76,
    kInstrumentNumber = 92,
    kWaveArrayCount = 116,
    kPointsPerScreen = 120,
    kFirstValidPoint = 124,
    kLastValidPoint = 128,
    kFirstPoint = 132,
    kSparsingFactor = 136,
    kSegmentIndex = 140,
    kSubarrayCount = 144,
    kSweepsPerAcq = 148,
    kVerticalGain = 156,
    kVerticalOffset = 160,
    kMaxValue = 164,
    kMinValue = 168,
    kNominalBits = 172,
    kHorizInterval = 176,
    kHorizOffset = 180,
    kVertUnit = 196,
    kHorUnit = 244,
    kProbeAtt = 328,
    kWaveSource = 344,
};

// A sawtooth with a per-channel phase; every low byte is 10, so line feeds
// occur all through the block.
std::vector<int16_t> DefaultRecord(int channel) {
    std::vector<int16_t> words(50000);
    for (size_t i = 0; i < words.size(); ++i) {
        // Each code is held for 4 points. Example: channel 1, i = 0 gives code 37, (37 - 128) *
        // 256 = -23296, and or-ing 0x0A gives 0xA50A, which is -23286.
        const int code = static_cast<int>((i / 4 + 37 * channel) % 256);
        words[i] = static_cast<int16_t>(((code - 128) * 256) | 0x0A);
    }
    return words;
}

}  // namespace

LeCroy93xx::LeCroy93xx(const std::string& model, const std::string& serial,
                       const std::string& firmware)
    : m_model(model), m_serial(serial), m_fourChannels(model.compare(0, 4, "9354") == 0) {
    SetIdentity("LECROY," + model + "," + serial + "," + firmware);
    // Input channels hold an acquisition; memories and math traces start empty.
    for (const std::string& name : ChannelNames(m_fourChannels)) {
        // name[1] - '0' is the input channel's digit, which sets the sawtooth's phase.
        m_records[name] = name[0] == 'C' ? DefaultRecord(name[1] - '0') : std::vector<int16_t>();
    }
}

std::vector<std::string> LeCroy93xx::ChannelNames(bool fourChannels) {
    std::vector<std::string> names = {"C1", "C2"};
    if (fourChannels) {
        names.push_back("C3");
        names.push_back("C4");
    }
    for (const char* name : {"M1", "M2", "M3", "M4", "TA", "TB", "TC", "TD"}) {
        names.push_back(name);
    }
    return names;
}

bool LeCroy93xx::HasChannel(const std::string& name) const {
    return m_records.count(name) != 0;
}

bool LeCroy93xx::SetRecord(const std::string& channel, const std::vector<int32_t>& codes) {
    auto it = m_records.find(channel);
    if (it == m_records.end()) {
        return false;
    }
    // Each code is narrowed to int16_t; RecordReplaced then tells the base that the record
    // changed.
    it->second.resize(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        it->second[i] = static_cast<int16_t>(codes[i]);
    }
    RecordReplaced(channel);
    return true;
}

bool LeCroy93xx::Record(const std::string& channel, std::vector<int32_t>& codes) const {
    if (!HasChannel(channel)) {
        return false;
    }
    const std::vector<int16_t>& words = RecordOf(channel);
    codes.assign(words.begin(), words.end());
    return true;
}

std::string LeCroy93xx::ScaledChannel(const std::string& channel) const {
    return HasChannel(channel) ? channel : std::string();
}

bool LeCroy93xx::SignalLength(size_t points) const {
    // A signal of 1 to 0x7FFFFFFF points is accepted; zero points are refused.
    return points > 0 && points <= 0x7FFFFFFF;
}

double LeCroy93xx::PointSeconds(const ChannelScale& scale, size_t points, size_t i) const {
    const double screen = 10 * scale.secondsPerDivision;
    // Example: 1 ms/div over 1000 points: the screen is 10 ms, point 0 is at -5 ms, point 500 at 0
    // and point 999 at 4.99 ms, matching HORIZ_OFFSET and HORIZ_INTERVAL in Descriptor.
    return -screen / 2 + screen * static_cast<double>(i) / static_cast<double>(points);
}

int32_t LeCroy93xx::Digitise(const ChannelScale& scale, double volts, size_t point) const {
    // The nearest code (0..255, 128 the centre line), as a signed high byte.
    const double codes = 128 + (volts + scale.offset) / scale.voltsPerDivision * kCodesPerDivision;
    const long code =
        std::isfinite(codes) ? std::lround(std::max(0.0, std::min(255.0, codes))) - 128 : 0;
    // Noise in the low byte, a line feed now and then among it.
    const uint32_t noise = static_cast<uint32_t>(point) * 2654435761u;
    // A negative code wraps as uint32_t and only the low 16 bits survive, so -3 becomes high byte
    // 0xFD; the low byte is the top byte of the point index times the multiplier, which is 0 for
    // point 0.
    return static_cast<int16_t>(
        static_cast<uint16_t>((static_cast<uint32_t>(code) << 8) | ((noise >> 24) & 0xFF)));
}

const std::vector<int16_t>& LeCroy93xx::RecordOf(const std::string& name) const {
    // Unknown names get a shared empty record, so callers always receive a reference without a
    // copy.
    static const std::vector<int16_t> kNone;
    auto it = m_records.find(name);
    return it == m_records.end() ? kNone : it->second;
}

std::vector<int16_t> LeCroy93xx::SelectPoints(const std::vector<int16_t>& record) const {
    // Example: a 10-point record with FP 2 and SP 3 gives (8 + 2) / 3 = 3 points, at indices 2, 5
    // and 8; NP 2 keeps 2 and 5. An FP at or past the end sends nothing.
    const size_t sparsing = m_settings.sparsing > 1 ? m_settings.sparsing : 1;
    if (m_settings.firstPoint >= record.size()) {
        return {};
    }
    size_t count = (record.size() - m_settings.firstPoint + sparsing - 1) / sparsing;
    if (m_settings.maxPoints != 0 && m_settings.maxPoints < count) {
        count = m_settings.maxPoints;
    }
    std::vector<int16_t> points(count);
    for (size_t j = 0; j < count; ++j) {
        points[j] = record[m_settings.firstPoint + j * sparsing];
    }
    return points;
}

std::string LeCroy93xx::Descriptor(const std::string& channel, uint32_t count,
                                   uint32_t arrayBytes) const {
    const ChannelScale scale = ScaleOf(channel);
    // At least 1, so HORIZ_INTERVAL never divides by zero and an empty record still reports one
    // point per screen.
    const size_t record = std::max<size_t>(RecordOf(channel).size(), 1);
    // Data units (the 16-bit words) per division: 25 codes of 256.
    const double unitsPerDivision = kCodesPerDivision * 256.0;
    std::string d(kDescriptorLength, '\0');
    PutText(d, kDescriptorName, 16, "WAVEDESC");
    PutText(d, kTemplateName, 16, "LECROY_2_2");
    PutU16(d, kCommType, 1);   // WORD
    PutU16(d, kCommOrder, 0);  // HIFIRST
    PutU32(d, kWaveDescriptor, kDescriptorLength);
    PutU32(d, kWaveArray1, arrayBytes);
    PutText(d, kInstrumentName, 16, "LECROY" + m_model);
    // strtoul stops at the first non-digit; a serial without leading digits gives 0.
    PutU32(d, kInstrumentNumber, static_cast<uint32_t>(strtoul(m_serial.c_str(), nullptr, 10)));
    PutU32(d, kWaveArrayCount, count);
    PutU32(d, kPointsPerScreen, static_cast<uint32_t>(record));
    PutU32(d, kFirstValidPoint, 0);
    // Zero when no points are sent, so the field cannot wrap to 0xFFFFFFFF.
    PutU32(d, kLastValidPoint, count == 0 ? 0 : count - 1);
    PutU32(d, kFirstPoint, m_settings.firstPoint);
    PutU32(d, kSparsingFactor, m_settings.sparsing > 1 ? m_settings.sparsing : 1);
    PutU32(d, kSegmentIndex, 0);
    PutU32(d, kSubarrayCount, 1);
    PutU32(d, kSweepsPerAcq, 1);
    PutFloat(d, kVerticalGain, static_cast<float>(scale.voltsPerDivision / unitsPerDivision));
    PutFloat(d, kVerticalOffset, static_cast<float>(scale.offset));
    PutFloat(d, kMaxValue, static_cast<float>(4 * unitsPerDivision));
    PutFloat(d, kMinValue, static_cast<float>(-4 * unitsPerDivision));
    PutU16(d, kNominalBits, 8);
    // The acquisition's own spacing; the transfer's sparsing is in SPARSING_FACTOR.
    PutFloat(d, kHorizInterval,
             static_cast<float>(10 * scale.secondsPerDivision / static_cast<double>(record)));
    PutDouble(d, kHorizOffset, -5 * scale.secondsPerDivision);
    PutText(d, kVertUnit, 48, "V");
    PutText(d, kHorUnit, 48, "S");
    PutFloat(d, kProbeAtt, 1.0f);
    const bool input = channel.size() == 2 && channel[0] == 'C';
    // C1 to C4 give 0 to 3; memories and math traces give 9.
    PutU16(d, kWaveSource, input ? static_cast<uint16_t>(channel[1] - '1') : 9);  // 9: UNKNOWN
    return d;
}

std::string LeCroy93xx::ResponseHeader(const std::string& channel, const char* block) const {
    // Example: with short headers, C1 and ALL give "C1:WF ALL,"; with headers off the block starts
    // the reply bare.
    if (m_header == Header::Off) {
        return "";
    }
    return channel + (m_header == Header::Long ? ":WAVEFORM " : ":WF ") + block + ",";
}

std::string LeCroy93xx::DescriptorReply(const std::string& channel) const {
    const uint32_t count = static_cast<uint32_t>(SelectPoints(RecordOf(channel)).size());
    char length[16];
    // "#9" then nine digits: 346 gives "#9000000346", 11 characters plus the terminator within the
    // 16-byte buffer.
    snprintf(length, sizeof(length), "#9%09u", kDescriptorLength);
    return ResponseHeader(channel, "DESC") + length + Descriptor(channel, count, 0);
}

std::string LeCroy93xx::WaveformReply(const std::string& channel) const {
    const std::vector<int16_t> points = SelectPoints(RecordOf(channel));
    const uint32_t count = static_cast<uint32_t>(points.size());
    std::string reply = ResponseHeader(channel, "ALL");
    char length[16];
    // The length covers the descriptor and two bytes per point: 1000 points give "#9000002346".
    snprintf(length, sizeof(length), "#9%09u", kDescriptorLength + 2 * count);
    reply += length;
    reply += Descriptor(channel, count, 2 * count);
    // Each word goes high byte first, per COMM_ORDER HIFIRST.
    for (int16_t point : points) {
        const uint16_t word = static_cast<uint16_t>(point);
        reply += static_cast<char>(word >> 8);
        reply += static_cast<char>(word & 0xFF);
    }
    return reply;
}

std::string LeCroy93xx::IdentityAnswer() const {
    // An identity reply set through the base replaces the whole answer, header included; otherwise
    // "*IDN " is prefixed unless headers are off.
    if (!IdentityReply().empty()) {
        return IdentityReply();
    }
    return m_header == Header::Off ? Identity() : "*IDN " + Identity();
}

void LeCroy93xx::Handle(const std::string& message) {
    // One program message may hold several commands separated by ';'; the
    // answers to its queries go out as one response message.
    m_answers.clear();
    m_blockLast = false;
    for (const std::string& command : SplitTrimmed(CommandText(message), ';')) {
        if (command.empty()) {
            continue;
        }
        Execute(command);
    }
    // A message with only settings commands, or only errors, sends no response.
    if (m_answers.empty()) {
        return;
    }
    std::string response;
    for (size_t i = 0; i < m_answers.size(); ++i) {
        response += (i == 0 ? "" : ";") + m_answers[i];
    }
    const std::string end = m_finalLineFeed ? "\n" : "";
    // Only the last answer decides: Answer overwrites m_blockLast each time, so "C1:WF?;*IDN?"
    // goes out through Send.
    if (m_blockLast) {
        SendBlock(std::move(response), end);  // a waveform ends the response
    } else {
        Send(response + end);
    }
}

void LeCroy93xx::Answer(std::string answer, bool block) {
    m_answers.push_back(std::move(answer));
    m_blockLast = block;
}

void LeCroy93xx::Execute(const std::string& command) {
    std::string header, arguments;
    // Commands are compared upper-cased, so "chdr off" works; errors record the command as it was
    // sent.
    SplitHeader(Upper(command), header, arguments);
    if (header == "*IDN?") {
        Answer(IdentityAnswer(), false);
        return;
    }
    // An argument that is not OFF, SHORT or LONG is recorded as an error and leaves the header
    // mode unchanged.
    if (header == "CHDR" || header == "COMM_HEADER") {
        if (arguments == "OFF") {
            m_header = Header::Off;
        } else if (arguments == "SHORT") {
            m_header = Header::Short;
        } else if (arguments == "LONG") {
            m_header = Header::Long;
        } else {
            m_errors.push_back(command);
        }
        return;
    }
    if (header == "WFSU" || header == "WAVEFORM_SETUP") {
        ParseSetup(arguments);
        return;
    }
    // "<channel>:WF?" or "<channel>:WAVEFORM?", optionally with the block name
    // ALL; DESC for the descriptor alone.
    const size_t colon = header.find(':');
    // An unknown channel, another query, or any other argument falls through to the error list
    // below.
    if (colon != std::string::npos) {
        const std::string channel = header.substr(0, colon);
        const std::string query = header.substr(colon + 1);
        if ((query == "WF?" || query == "WAVEFORM?") && HasChannel(channel)) {
            if (arguments.empty() || arguments == "ALL") {
                Answer(WaveformReply(channel), true);
                return;
            }
            if (arguments == "DESC") {
                Answer(DescriptorReply(channel), true);
                return;
            }
        }
    }
    m_errors.push_back(command);
}

void LeCroy93xx::ParseSetup(const std::string& arguments) {
    const std::vector<std::string> items = SplitTrimmed(arguments, ',');
    // Arguments come as name, value pairs, such as "SP,4,NP,100"; an odd count cannot pair up.
    if (items.size() % 2 != 0) {
        m_errors.push_back("WFSU " + arguments);
        return;
    }
    // Changes go to a copy, so any bad item leaves m_settings exactly as it was.
    Settings setup = m_settings;
    for (size_t i = 0; i < items.size(); i += 2) {
        char* end = nullptr;
        const unsigned long value = strtoul(items[i + 1].c_str(), &end, 10);
        // The empty check is needed because strtoul of "" leaves end at a '\0' and would pass; the
        // end check rejects trailing text such as "10X".
        if (items[i + 1].empty() || *end != '\0') {
            m_errors.push_back("WFSU " + arguments);
            return;
        }
        const uint32_t v = static_cast<uint32_t>(value);
        if (items[i] == "SP") {
            setup.sparsing = v;
        } else if (items[i] == "NP") {
            setup.maxPoints = v;
        } else if (items[i] == "FP") {
            setup.firstPoint = v;
        } else if (items[i] == "SN") {
            setup.segment = v;
        } else {
            m_errors.push_back("WFSU " + arguments);
            return;
        }
    }
    // All pairs parsed, so they take effect together.
    m_settings = setup;
}

}  // namespace zsim
