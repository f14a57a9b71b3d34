/*
 * Turns a TDS 300 reply to "WFMPRE?" into the scale of the curve the plug-in read, and maps a
 * converted sample back to its code. ReadPreamble splits the reply at unquoted semicolons and
 * fills a Preamble either by header names or by position. ScaleOfPreamble checks that the preamble
 * describes unsigned one-byte Y points, then derives volts, seconds and screen divisions.
 * ParseScaleReply chains the two and, with SampleOfPoints, is registered as the tds300
 * ScaleDialogue. Each failing check writes a sentence to reason and returns false.
 */
#include "Tds300Scale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../ScaleReason.h"
#include "Tds300Conversion.h"

namespace zvds {
namespace tds300 {

namespace {

using scale_reason::Number;
using scale_reason::SameWithoutCase;
using scale_reason::Shown;

// Screen geometry in codes: 25 codes make one vertical division, and code 128 is the centre line.
constexpr double kLevelsPerDivision = 25;
constexpr double kCentreCode = 128;

// The fields, in the order the instrument sends them with headers off: the
// long form of each header, and how much of it the short form keeps.
enum FieldIndex : size_t {
    // The headers-off branch assigns values by position in this order, skipping kXZero when only
    // 15 fields arrive.
    kBytNr,
    kBitNr,
    kEncdg,
    kBnFmt,
    kBytOr,
    kWfid,
    kNrPt,
    kPtFmt,
    kXUnit,
    kXIncr,
    kXZero,
    kPtOff,
    kYUnit,
    kYMult,
    kYOff,
    kYZero,
    // Sizes kFields, values and found, and is FieldNamed's result for an unknown word.
    kFieldCount
};
// shortLength is the shortest prefix FieldNamed accepts: 3 lets YMU, YMUL and YMULT all name
// YMULT.
struct Field {
    const char* name;
    size_t shortLength;
    bool needed;  // for the scale
};
// Indexed by FieldIndex, so the rows must stay in the enum's order. BIT_NR, BYT_OR and WFID are
// accepted and ignored, and XZERO is optional.
const Field kFields[kFieldCount] = {
    {"BYT_NR", 5, true},  {"BIT_NR", 5, false}, {"ENCDG", 3, true},  {"BN_FMT", 4, true},
    {"BYT_OR", 5, false}, {"WFID", 3, false},   {"NR_PT", 4, true},  {"PT_FMT", 4, true},
    {"XUNIT", 3, true},   {"XINCR", 3, true},   {"XZERO", 3, false}, {"PT_OFF", 4, true},
    {"YUNIT", 3, true},   {"YMULT", 3, true},   {"YOFF", 3, true},   {"YZERO", 3, true},
};

// ASCII only and independent of locale; it matches header words against the upper-case names.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Strips only blanks and tabs; ReadPreamble removes line ends separately.
std::string Trimmed(const std::string& text) {
    size_t from = 0, to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t')) {
        ++from;
    }
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) {
        --to;
    }
    return text.substr(from, to - from);
}

// The fields of the reply, split at every ";" outside double quotes.
std::vector<std::string> Split(const std::string& text) {
    // Starts with one empty field, so an empty text yields one empty field and a trailing ";"
    // yields an empty last field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : text) {
        // Quotes toggle the state and stay in the field; an unclosed quote keeps every later ";"
        // inside the last field.
        if (c == '"') {
            quoted = !quoted;
        }
        if (c == ';' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Which field a header word names (its long form or a short one); kFieldCount for none.
size_t FieldNamed(const std::string& word) {
    // A word matches when its length lies between the short and long form and it equals that
    // prefix of the name in any case: "ymu" names YMULT, while "YM" and "YMULTX" name nothing. The
    // first matching row wins.
    for (size_t f = 0; f < kFieldCount; ++f) {
        const std::string name = kFields[f].name;
        if (word.size() < kFields[f].shortLength || word.size() > name.size()) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < word.size() && same; ++i) {
            same = Upper(word[i]) == name[i];
        }
        if (same) {
            return f;
        }
    }
    return kFieldCount;
}

// Accepts only text that strtod consumes whole after trimming, and rejects infinities and NaN:
// "1.5E-3" passes, while "1.5 V" and "" fail.
bool NumberOf(const std::string& text, double& value) {
    const std::string number = Trimmed(text);
    if (number.empty()) {
        return false;
    }
    char* end = nullptr;
    value = strtod(number.c_str(), &end);
    return end == number.c_str() + number.size() && std::isfinite(value);
}

// Removes one pair of enclosing quotes after trimming, so "Volts" becomes Volts; a lone quote is
// kept.
std::string Unquoted(const std::string& text) {
    std::string value = Trimmed(text);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

bool ReadPreamble(const uint8_t* reply, size_t received, Preamble& p, std::string& reason) {
    // A null reply reads as empty text and fails as an empty preamble.
    std::string text = reply == nullptr
                           ? std::string()
                           : std::string(reinterpret_cast<const char*>(reply), received);
    // Only trailing line ends and blanks are removed here; leading blanks are left to Trimmed.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '\t')) {
        text.pop_back();
    }
    const std::string lead = Trimmed(text);
    if (lead.empty()) {
        reason = "the preamble is empty";
        return false;
    }
    const std::vector<std::string> parts = Split(text);
    // The value of each field, by its place in kFields; `found` marks those sent.
    std::vector<std::string> values(kFieldCount);
    std::vector<bool> found(kFieldCount, false);
    // The first non-blank character chooses the form: ':' or a letter means headers on, while a
    // headers-off reply starts with BYT_NR's number.
    const char first = Upper(lead[0]);
    if (first == ':' || (first >= 'A' && first <= 'Z')) {
        for (const std::string& part : parts) {
            const std::string unit = Trimmed(part);
            const size_t blank = unit.find_first_of(" \t");
            // The header is the text before the first blank. Of a path such as :WFMPRE:CH1:YMULT,
            // only the word after the last colon names the field.
            const std::string header = unit.substr(0, blank);
            const size_t colon = header.rfind(':');
            const size_t f =
                FieldNamed(colon == std::string::npos ? header : header.substr(colon + 1));
            // Unknown headers are skipped and a repeated one keeps its first value. A header
            // without a blank gets an empty value, which fails later if the field is numeric.
            if (f < kFieldCount && !found[f]) {
                found[f] = true;
                values[f] = blank == std::string::npos ? std::string() : unit.substr(blank + 1);
            }
        }
    } else if (parts.size() == kFieldCount || parts.size() == kFieldCount - 1) {
        const bool withXZero = parts.size() == kFieldCount;
        for (size_t i = 0, f = 0; i < parts.size(); ++i, ++f) {
            // With 15 parts XZERO is taken as missing: part 10 then holds PT_OFF, so f skips
            // kXZero and stays one ahead of i.
            if (!withXZero && f == kXZero) {
                ++f;
            }
            found[f] = true;
            values[f] = parts[i];
        }
    } else {
        // Any other count fails, for example 14 parts gives "the preamble has 14 fields, not 16".
        reason = "the preamble has " + std::to_string(parts.size()) + " fields, not " +
                 std::to_string(kFieldCount);
        return false;
    }

    // XZERO may be missing: the time is then counted from the trigger alone.
    for (size_t f = 0; f < kFieldCount; ++f) {
        if (!found[f] && kFields[f].needed) {
            reason = std::string("the preamble has no ") + kFields[f].name;
            return false;
        }
    }
    struct NumberField {
        size_t field;
        double* value;
    };
    // Each numeric field paired with its place in p. The first that fails to parse names itself in
    // reason, and the fields before it remain written into p.
    const NumberField numbers[] = {
        {kBytNr, &p.bytesPerPoint}, {kNrPt, &p.points},       {kXIncr, &p.xIncrement},
        {kPtOff, &p.pointOffset},   {kYMult, &p.yMultiplier}, {kYOff, &p.yOffset},
        {kYZero, &p.yZero},
    };
    for (const NumberField& n : numbers) {
        if (!NumberOf(values[n.field], *n.value)) {
            reason = std::string("the preamble's ") + kFields[n.field].name + " is " +
                     Shown(Trimmed(values[n.field])) + ", not a number";
            return false;
        }
    }
    // Reset so that a preamble without XZERO yields 0 rather than an earlier value.
    p.xZero = 0;
    if (found[kXZero] && !NumberOf(values[kXZero], p.xZero)) {
        reason = "the preamble's XZERO is " + Shown(Trimmed(values[kXZero])) + ", not a number";
        return false;
    }
    p.encoding = Trimmed(values[kEncdg]);
    p.format = Trimmed(values[kBnFmt]);
    p.pointFormat = Trimmed(values[kPtFmt]);
    // The units lose their quotes, so "V" and V compare alike below.
    p.xUnit = Unquoted(values[kXUnit]);
    p.yUnit = Unquoted(values[kYUnit]);
    return true;
}

bool ScaleOfPreamble(const Preamble& p, InstrumentScale& scale, std::string& reason) {
    // Only binary one-byte unsigned points, BIN or BINARY with RP, match the codes the conversion
    // turns into samples.
    if (p.bytesPerPoint != 1 ||
        !(SameWithoutCase(p.encoding, "BIN") || SameWithoutCase(p.encoding, "BINARY")) ||
        !SameWithoutCase(p.format, "RP")) {
        reason = "the preamble describes " + Number(p.bytesPerPoint) + "-byte " +
                 Shown(p.encoding) + " " + Shown(p.format) +
                 " points, not the unsigned bytes the plug-in reads";
        return false;
    }
    if (!SameWithoutCase(p.pointFormat, "Y")) {
        reason =
            "the record is " + Shown(p.pointFormat) + " (min/max pairs), not one value a point";
        return false;
    }
    if (!(SameWithoutCase(p.yUnit, "V") || SameWithoutCase(p.yUnit, "VOLTS")) ||
        !SameWithoutCase(p.xUnit, "S")) {
        reason = "the record is in " + Shown(p.yUnit) + " against " + Shown(p.xUnit) +
                 ", not volts against seconds";
        return false;
    }
    // A zero multiplier would map every code to the same voltage.
    if (p.yMultiplier == 0) {
        reason = "the preamble's YMULT is 0: the instrument does not know the vertical scale";
        return false;
    }
    // Written as a negated comparison so that NaN fails too when ScaleOfPreamble is called without
    // ReadPreamble.
    if (!(p.xIncrement > 0)) {
        reason = "the preamble's XINCR is " + Number(p.xIncrement);
        return false;
    }
    // NR_PT must be a whole number within uint32_t before the cast below.
    if (p.points < 0 || p.points > 4294967295.0 || p.points != std::floor(p.points)) {
        reason = "the preamble's NR_PT is " + Number(p.points);
        return false;
    }
    InstrumentScale s;
    s.voltsPerCode = p.yMultiplier;
    // Folds volts = (code - YOFF) x YMULT + YZERO into the value at code 0: YZERO 0, YOFF 128 and
    // YMULT 0.004 give -0.512 V.
    s.voltsAtCodeZero = p.yZero - p.yOffset * p.yMultiplier;
    // Time of point 0: XZERO 0, PT_OFF 500 and XINCR 1e-6 place it at -0.5 ms.
    s.firstPointSeconds = p.xZero - p.pointOffset * p.xIncrement;
    s.secondsPerPoint = p.xIncrement;
    s.points = static_cast<uint32_t>(p.points);
    // YMULT 0.004 gives 0.1 V a division; fabs keeps it positive for an inverted trace.
    s.voltsPerDivision = std::fabs(p.yMultiplier) * kLevelsPerDivision;
    // With the figures above, the centre is -0.512 + 128 x 0.004 = 0 V.
    s.centreVolts = s.voltsAtCodeZero + kCentreCode * s.voltsPerCode;
    // Ten divisions span the record, with NR_PT 0 falling back to 1000: XINCR 1e-6 over 1000
    // points gives 100 us a division.
    s.secondsPerDivision = p.xIncrement * (s.points > 0 ? s.points : kPoints) / 10;
    s.screenStartSeconds = s.firstPointSeconds;
    // Finite inputs can still overflow once multiplied, so the derived fields are checked as well.
    if (!scale_reason::IsFinite(s)) {
        reason = "the preamble's scale is out of range (YMULT " + Number(p.yMultiplier) + ")";
        return false;
    }
    // Assigned only after every check, so a failure leaves the caller's scale as it was.
    scale = s;
    return true;
}

bool ParseScaleReply(const uint8_t* reply, size_t received, InstrumentScale& scale,
                     std::string& reason) {
    Preamble preamble;
    // The && stops at the first failure, whose reason is the one kept.
    return ReadPreamble(reply, received, preamble, reason) &&
           ScaleOfPreamble(preamble, scale, reason);
}

bool SampleOfPoints(const InstrumentScale& scale, size_t index, uint16_t value,
                    SamplePoints& points) {
    // Inverts the conversion's 16 x code. Value 2048 at index 5 gives code 128 for point 5 alone.
    // Value 2047, value 4096, or an index past min(NR_PT, 1000) gives no point.
    if (index >= kPoints || index >= scale.points || value % 16 != 0 || value > 16 * 255) {
        return false;
    }
    points.code = value / 16;
    points.first = static_cast<uint32_t>(index);
    points.last = points.first;
    return true;
}

}  // namespace tds300
}  // namespace zvds

namespace zvds_scales {

// Found by the generated list under the family's short name.
extern const zvds::ScaleDialogue tds300;
// The command ignores its argument: "WFMPRE?" describes the source that DATA:SOURCE last chose, so
// the setting made by ReadWaveform carries over.
const zvds::ScaleDialogue tds300 = {
    // The preamble of the data source the plug-in set (DATA:SOURCE).
    [](const std::string&) { return std::string("WFMPRE?"); },
    zvds::ScaleReply::kText,
    1024,
    zvds::tds300::ParseScaleReply,
    zvds::tds300::SampleOfPoints,
};

}  // namespace zvds_scales
