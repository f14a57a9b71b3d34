/*
 * Simulates an oscilloscope's command parser and waveform transfer. Handle splits a message into
 * semicolon-separated units, resolves each header against the current subsystem path, and passes
 * it to Execute, which updates m_settings or collects replies. The replies are joined with
 * semicolons and sent, as a block when a binary curve is the last one. Records are kept as one
 * byte per point for each source. Preamble and Curve both take the transfer window from start,
 * stop and record length through Window, and encode by the encoding and width settings.
 */
#include "Tds300.h"

#include "../Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zsim {

namespace {

// A keyword in its long form, of which the first `minimum` characters are
// the short form ("DATa" is DATA with minimum 3).
bool Is(const std::string& token, const char* keyword, size_t minimum) {
    // Any abbreviation from minimum characters up to the full keyword matches; for DATA with
    // minimum 3, "dat" and "DATA" match, while "DA" is too short and "DATAS" too long.
    const std::string word = Upper(token);
    const std::string full = keyword;
    return word.size() >= minimum && word.size() <= full.size() &&
           full.compare(0, word.size(), word) == 0;
}

// "MATH1" is the host's name of the math trace; the instrument says "MATH".
std::string SourceName(const std::string& argument) {
    const std::string name = Upper(argument);
    if (name == "MATH1") {
        return "MATH";
    }
    // Only the five known sources pass; anything else gives the empty name, which callers treat as
    // a refusal.
    for (const char* known : {"CH1", "CH2", "MATH", "REF1", "REF2"}) {
        if (name == known) {
            return name;
        }
    }
    return "";
}

bool Number(const std::string& argument, unsigned& value) {
    char* end = nullptr;
    const long number = strtol(argument.c_str(), &end, 10);
    // Refuses empty text, trailing characters and negatives; "12" gives 12, while "12a" and "-1"
    // fail.
    if (argument.empty() || *end != '\0' || number < 0) {
        return false;
    }
    value = static_cast<unsigned>(number);
    return true;
}

struct EncodingName {
    Tds300::Encoding encoding;
    const char* name;
    size_t minimum;
};

// The minimums set the short forms ASCI, RIB, RPB, SRI and SRP; each is a distinct prefix, so at
// most one entry matches any argument.
const EncodingName kEncodings[] = {
    {Tds300::Encoding::Ascii, "ASCII", 4},         {Tds300::Encoding::RiBinary, "RIBINARY", 3},
    {Tds300::Encoding::RpBinary, "RPBINARY", 3},   {Tds300::Encoding::SriBinary, "SRIBINARY", 3},
    {Tds300::Encoding::SrpBinary, "SRPBINARY", 3},
};

const char* NameOf(Tds300::Encoding encoding) {
    for (const EncodingName& e : kEncodings) {
        if (e.encoding == encoding) {
            return e.name;
        }
    }
    return "?";
}

}  // namespace

Tds300::Tds300(const std::string& model) {
    SetIdentity("TEKTRONIX," + model + ",0,CF:91.1CT FV:v1.00");
    // Every source, MATH included, starts with its own default record, so Curve finds a record for
    // any source the settings can name.
    for (const char* source : {"CH1", "CH2", "MATH", "REF1", "REF2"}) {
        SetRecord(source, DefaultRecord(source));
    }
}

std::vector<int32_t> Tds300::DefaultRecord(const std::string& channel) {
    unsigned seed = 0;
    for (char c : channel) {
        // The same name hash as for the seed: "CH1" gives 66668, whose low byte is 108.
        seed = seed * 31 + static_cast<unsigned char>(c);
    }
    std::vector<int32_t> codes(kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
        // A step of 3 with wrap to a byte, so CH1 runs 108, 111, 114, ...
        codes[i] = static_cast<uint8_t>(seed + 3 * i);
    }
    return codes;
}

bool Tds300::SetRecord(const std::string& channel, const std::vector<int32_t>& codes) {
    const std::string name = SourceName(channel);
    // Needs a known source (MATH1 maps to MATH) and exactly kPoints codes.
    if (name.empty() || codes.size() != kPoints) {
        return false;
    }
    std::vector<uint8_t>& points = m_records[name];
    points.resize(kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
        // Only the low byte of each code is kept, so 300 is stored as 44.
        points[i] = static_cast<uint8_t>(codes[i] & 0xFF);
    }
    // Reported under the instrument's own name, so a record set as MATH1 is reported as MATH.
    RecordReplaced(name);
    return true;
}

bool Tds300::Record(const std::string& channel, std::vector<int32_t>& codes) const {
    // Lookup goes through SourceName, so MATH1 and lowercase names find the same record; an
    // unknown source gives the empty key, which SetRecord never stores.
    auto it = m_records.find(SourceName(channel));
    if (it == m_records.end()) {
        return false;
    }
    codes.assign(it->second.begin(), it->second.end());
    return true;
}

std::string Tds300::ScaledChannel(const std::string& channel) const {
    return SourceName(channel);
}

bool Tds300::SignalLength(size_t points) const {
    return points == kPoints;
}

double Tds300::PointSeconds(const ChannelScale& scale, size_t points, size_t i) const {
    // The spacing is 10 × seconds per division over the points, with the middle point at time
    // zero; at 50 µs/div and 1000 points the spacing is 0.5 µs and point 0 is at −250 µs.
    const double spacing = 10 * scale.secondsPerDivision / static_cast<double>(points);
    return (static_cast<double>(i) - static_cast<double>(points / 2)) * spacing;
}

int32_t Tds300::Digitise(const ChannelScale& scale, double volts, size_t) const {
    // Code 128 is the centre and each division adds kLevelsPerDivision levels; the result is
    // clamped to 0..255 and rounded, and a non-finite level, as from 0 V/div, gives 128.
    const double levels =
        128 + (volts + scale.offset) / scale.voltsPerDivision * kLevelsPerDivision;
    return std::isfinite(levels)
               ? static_cast<int32_t>(std::lround(std::max(0.0, std::min(255.0, levels))))
               : 128;
}

void Tds300::Handle(const std::string& message) {
    // Reset for each message, so only a curve queried in this message can make the reply a block.
    m_blockReply = kNoBlock;
    std::vector<std::string> replies;
    std::vector<std::string> subsystem;  // where a command without ":" continues
    for (const std::string& unit : Split(CommandText(message), ';')) {
        std::string text = Trim(unit);
        if (text.empty()) {
            continue;
        }
        // The header runs to the first blank or tab; the rest, trimmed, is the argument.
        const size_t blank = text.find_first_of(" \t");
        std::string header = text.substr(0, blank);
        const std::string argument = blank == std::string::npos ? "" : Trim(text.substr(blank));
        // A trailing ? marks a query and is dropped before the header is matched.
        const bool query = !header.empty() && header.back() == '?';
        if (query) {
            header.pop_back();
        }
        if (header.empty()) {
            continue;
        }
        std::vector<std::string> path;
        if (header[0] == '*') {
            path = {Upper(header)};  // common commands leave the subsystem alone
        } else {
            const bool rooted = header[0] == ':';
            // A leading colon starts from the root; otherwise the nodes extend the subsystem left
            // by the previous unit, so ":DATA:SOURCE CH1;ENCDG RIB" runs DATA ENCDG second.
            path = rooted ? std::vector<std::string>() : subsystem;
            for (const std::string& node : Split(rooted ? header.substr(1) : header, ':')) {
                path.push_back(node);
            }
            // All nodes but the last become the subsystem for the next unit in this message.
            subsystem.assign(path.begin(), path.end() - 1);
        }
        Execute(path, argument, query, replies);
    }
    if (!replies.empty()) {
        std::string answer;
        for (const std::string& reply : replies) {
            answer += (answer.empty() ? "" : ";") + reply;
        }
        // A curve in binary ends the reply as a block; GPIB's line feed follows it.
        if (m_blockReply + 1 == replies.size()) {
            SendBlock(answer, "\n");
        } else {
            Send(answer + "\n");
        }
    }
}

void Tds300::Execute(const std::vector<std::string>& path, const std::string& argument, bool query,
                     std::vector<std::string>& replies) {
    Settings& s = m_settings;
    // A query's answer, with its header while headers are on.
    auto answer = [&](const std::string& header, const std::string& value) {
        replies.push_back(s.headers ? header + " " + value : value);
    };
    // The field changes only for a number within [low, high]; a value out of range is ignored, not
    // clamped.
    auto number = [&](unsigned& field, unsigned low, unsigned high) {
        unsigned value = 0;
        if (Number(argument, value) && value >= low && value <= high) {
            field = value;
        }
    };

    if (path.size() == 1 && path[0] == "*IDN" && query) {
        // A set IdentityReply is sent as it stands, with no header even while headers are on.
        if (IdentityReply().empty()) {
            answer("*IDN", Identity());
        } else {
            replies.push_back(IdentityReply());
        }
    } else if (path.size() == 1 && Is(path[0], "HEADER", 4)) {
        if (query) {
            answer(":HEADER", s.headers ? "1" : "0");
        } else if (Is(argument, "ON", 2) || argument == "1") {
            s.headers = true;
        } else if (Is(argument, "OFF", 3) || argument == "0") {
            s.headers = false;
        }
    } else if (path.size() == 1 && Is(path[0], "WFMPRE", 4) && query) {
        // The preamble puts headers on its own fields, so it bypasses answer.
        replies.push_back(Preamble());
    } else if (path.size() == 1 && Is(path[0], "CURVE", 4) && query) {
        if (s.encoding != Encoding::Ascii) {
            // This records where the curve falls among this message's replies; an ASCII curve is
            // plain text and leaves it unset.
            m_blockReply = replies.size();
        }
        replies.push_back(s.headers ? ":CURVE " + Curve() : Curve());
    } else if (path.size() == 2 && Is(path[0], "HORIZONTAL", 3) && Is(path[1], "RECORDLENGTH", 4)) {
        if (query) {
            answer(":HORIZONTAL:RECORDLENGTH", std::to_string(s.recordLength));
        } else {
            // The record length is limited to 1..kPoints, and Window clips the transfer to it.
            number(s.recordLength, 1, kPoints);
        }
    } else if (path.size() == 2 && Is(path[0], "DATA", 3)) {
        const std::string& item = path[1];
        if (Is(item, "SOURCE", 3)) {
            if (query) {
                answer(":DATA:SOURCE", s.source);
            } else if (!SourceName(argument).empty()) {
                // MATH1 is stored as MATH; an unknown source leaves the setting unchanged.
                s.source = SourceName(argument);
            }
        } else if (Is(item, "ENCDG", 3)) {
            if (query) {
                answer(":DATA:ENCDG", NameOf(s.encoding));
            }
            // "RIB" selects RiBinary, while "ASC" is shorter than ASCII's minimum and selects
            // nothing.
            for (const EncodingName& e : kEncodings) {
                if (!query && Is(argument, e.name, e.minimum)) {
                    s.encoding = e.encoding;
                }
            }
        } else if (Is(item, "WIDTH", 3)) {
            if (query) {
                answer(":DATA:WIDTH", std::to_string(s.width));
            } else {
                number(s.width, 1, 2);
            }
        } else if (Is(item, "START", 4)) {
            if (query) {
                answer(":DATA:START", std::to_string(s.start));
            } else {
                // Start and stop take any value from 1 up; Window later orders and clips them.
                number(s.start, 1, 0xFFFFFFFFu);
            }
        } else if (Is(item, "STOP", 4)) {
            if (query) {
                answer(":DATA:STOP", std::to_string(s.stop));
            } else {
                number(s.stop, 1, 0xFFFFFFFFu);
            }
        }
    }
    // Anything else is refused without an answer, as an execution error.
}

void Tds300::Window(unsigned& first, unsigned& last) const {
    const Settings& s = m_settings;
    // The window runs from the smaller to the larger of start and stop,
    // within the record.
    first = s.start < s.stop ? s.start : s.stop;
    last = s.start < s.stop ? s.stop : s.start;
    if (last > s.recordLength) {
        last = s.recordLength;
    }
    // With start 700, stop 600 and record length 500, last clips to 500 and first is pulled down
    // to 500, leaving a single point.
    if (first > last) {
        first = last;
    }
}

std::string Tds300::Preamble() const {
    const Settings& s = m_settings;
    const ChannelScale scale = ScaleOf(s.source);
    unsigned first = 1, last = 1;
    Window(first, last);
    const bool ascii = s.encoding == Encoding::Ascii;
    // ASCII counts as signed, matching Curve's values centred on zero.
    const bool isSigned =
        s.encoding == Encoding::RiBinary || s.encoding == Encoding::SriBinary || ascii;
    const bool swapped = s.encoding == Encoding::SriBinary || s.encoding == Encoding::SrpBinary;
    // A two-byte point holds the level in its high byte.
    const double levelsPerCode = s.width == 2 ? 256 : 1;
    // Volts per code: volts per level, divided by a further 256 at width 2, where the level is the
    // high byte.
    const double ymult = scale.voltsPerDivision / kLevelsPerDivision / levelsPerCode;
    // Signed codes centre on 0 and unsigned ones on 128, or 32768 at width 2, matching Curve's
    // flip of the top bit; YOFF adds offset / ymult to this centre.
    const double centre = isSigned ? 0 : 128 * levelsPerCode;
    // xincr uses kPoints, the full record, whatever the window is.
    const double xincr = 10 * scale.secondsPerDivision / kPoints;
    // The trigger point, counted from the first point sent.
    const long ptOff = static_cast<long>(kPoints / 2) - static_cast<long>(first - 1);
    // MATH is shown as Math1, and the loop lowers all letters but the first, so CH1 becomes Ch1
    // and REF2 becomes Ref2.
    std::string name = s.source == "MATH" ? "Math1" : s.source;
    for (size_t i = 1; i < name.size(); ++i) {
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    char wfid[160];
    // %.3g keeps three significant digits, so 50 µs/div prints as 5e-05.
    snprintf(wfid, sizeof(wfid),
             "\"%s, DC coupling, %.3gV/div, %.3gs/div, %u points, Sample mode\"", name.c_str(),
             scale.voltsPerDivision, scale.secondsPerDivision, last - first + 1);
    auto nr3 = [](double value) {
        char text[32];
        // %.6E gives NR3 text such as 5.000000E-07.
        snprintf(text, sizeof(text), "%.6E", value);
        return std::string(text);
    };
    // The format's part, then the source's, each with its header's path.
    const std::string fields[][2] = {
        {":WFMPRE:BYT_NR", std::to_string(s.width)},
        {"BIT_NR", std::to_string(8 * s.width)},
        {"ENCDG", ascii ? "ASC" : "BIN"},
        {"BN_FMT", isSigned ? "RI" : "RP"},
        {"BYT_OR", swapped ? "LSB" : "MSB"},
        {":WFMPRE:" + s.source + ":WFID", wfid},
        {"NR_PT", std::to_string(last - first + 1)},
        {"PT_FMT", "Y"},
        {"XUNIT", "\"s\""},
        {"XINCR", nr3(xincr)},
        {"XZERO", nr3(0)},
        {"PT_OFF", std::to_string(ptOff)},
        {"YUNIT", "\"V\""},
        {"YMULT", nr3(ymult)},
        {"YOFF", nr3(centre + scale.offset / ymult)},
        {"YZERO", nr3(0)},
    };
    // Fields are joined by semicolons; with headers off only the values remain, in the same order.
    std::string answer;
    for (const auto& field : fields) {
        answer += answer.empty() ? "" : ";";
        answer += s.headers ? field[0] + " " + field[1] : field[1];
    }
    return answer;
}

std::string Tds300::Curve() const {
    const Settings& s = m_settings;
    unsigned first = 1, last = 1;
    Window(first, last);
    const std::vector<uint8_t>& points = m_records.at(s.source);
    const bool isSigned = s.encoding == Encoding::RiBinary || s.encoding == Encoding::SriBinary ||
                          s.encoding == Encoding::Ascii;
    const bool swapped = s.encoding == Encoding::SriBinary || s.encoding == Encoding::SrpBinary;

    std::string data;
    for (unsigned i = first; i <= last; ++i) {
        // Points are counted from 1, so the record is indexed at i − 1.
        const uint8_t code = points[i - 1];
        // Signed formats flip the top bit, so stored code 128 becomes 0 and code 200 is sent as
        // 72, which reads as +72.
        const uint8_t high = isSigned ? static_cast<uint8_t>(code ^ 0x80) : code;
        if (s.encoding == Encoding::Ascii) {
            // ASCII sends the signed level, times 256 at width 2; code 100 gives −28, or −7168 at
            // width 2.
            const int value = (static_cast<int>(code) - 128) * (s.width == 2 ? 256 : 1);
            data += (data.empty() ? "" : ",") + std::to_string(value);
        } else if (s.width == 1) {
            data += static_cast<char>(high);
        } else if (swapped) {
            data += '\0';
            data += static_cast<char>(high);
        } else {
            data += static_cast<char>(high);
            data += '\0';
        }
    }
    if (s.encoding == Encoding::Ascii) {
        return data;
    }
    const std::string length = std::to_string(data.size());
    // A definite-length block: #, the digit count of the length, the length, then the bytes; 500
    // bytes begin "#3500".
    return "#" + std::to_string(length.size()) + length + data;
}

}  // namespace zsim
