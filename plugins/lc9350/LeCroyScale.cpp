/*
 * Reads a LeCroy 9350/9354 descriptor reply into the instrument's scale, and maps the plug-in's
 * samples back onto the points they came from. ReadWaveDescriptor finds the block, checks its
 * name, template and byte order, and copies the fields with the byte-order readers below.
 * ScaleOfDescriptor checks those fields and derives volts per code, point timing and the screen
 * grid. SampleOfPoints reverses the averaging of 12 points per sample.
 */
#include "LeCroyScale.h"

#include <cmath>
#include <cstring>

#include "../ScaleReason.h"
#include "LeCroyConversion.h"

namespace zvds {
namespace lc9350 {

namespace {

using scale_reason::Number;
using scale_reason::SameWithoutCase;
using scale_reason::Shown;

// Offsets of the WAVEDESC fields, from the start of the descriptor.
constexpr size_t kTemplateName = 16;
constexpr size_t kCommType = 32;
constexpr size_t kCommOrder = 34;
constexpr size_t kWaveDescriptor = 36;
constexpr size_t kWaveArrayCount = 116;
constexpr size_t kPointsPerScreen = 120;
constexpr size_t kFirstPoint = 132;
constexpr size_t kSparsingFactor = 136;
constexpr size_t kVerticalGain = 156;
constexpr size_t kVerticalOffset = 160;
constexpr size_t kMaxValue = 164;
constexpr size_t kMinValue = 168;
constexpr size_t kHorizInterval = 176;
constexpr size_t kHorizOffset = 180;
constexpr size_t kVertUnit = 196;
constexpr size_t kHorUnit = 244;
constexpr size_t kUnitLength = 48;
// This is 244 + 48 = 292, the first byte past HORUNIT; both the bytes available and the declared
// descriptor length must reach it, so every fixed-offset read below stays inside the data.
constexpr size_t kFieldsEnd = kHorUnit + kUnitLength;

// The 8-bit code is the high byte of a 16-bit word.
constexpr double kUnitsPerCode = 256;
// Code 0 maps to data −32768 and code 128 to data 0, so code c stands for the word (c − 128) ×
// 256.
constexpr double kCentreCode = 128;

// A number of `width` bytes in the descriptor's byte order.
uint64_t Unsigned(const uint8_t* p, size_t width, bool lowFirst) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        // Builds the number most significant byte first, walking the bytes backwards when
        // lowFirst: bytes 12 34 give 0x1234 high first and 0x3412 low first.
        value = (value << 8) | p[lowFirst ? width - 1 - i : i];
    }
    return value;
}

int32_t Long(const uint8_t* p, bool lowFirst) {
    // The 32-bit pattern is reinterpreted as signed, so FF FF FF FF reads as −1, which the
    // negative-count check then refuses.
    return static_cast<int32_t>(static_cast<uint32_t>(Unsigned(p, 4, lowFirst)));
}

float Float(const uint8_t* p, bool lowFirst) {
    const uint32_t bits = static_cast<uint32_t>(Unsigned(p, 4, lowFirst));
    float value = 0;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

double Double(const uint8_t* p, bool lowFirst) {
    const uint64_t bits = Unsigned(p, 8, lowFirst);
    double value = 0;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// Text of a fixed field, to its first NUL.
std::string Text(const uint8_t* p, size_t width) {
    const void* nul = memchr(p, '\0', width);
    // Without a NUL the whole width is taken, so a unit field filled to all 48 bytes stays 48
    // characters long.
    const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : width;
    return std::string(reinterpret_cast<const char*>(p), length);
}

}  // namespace

bool ReadWaveDescriptor(const uint8_t* reply, size_t received, WaveDescriptor& d,
                        std::string& reason) {
    // The block starts at the first "#" anywhere in the reply, so any response header before it is
    // skipped; a null reply counts as holding no block.
    const void* hashAt = reply == nullptr ? nullptr : memchr(reply, '#', received);
    if (hashAt == nullptr) {
        reason = "the reply holds no block (no \"#\")";
        return false;
    }
    const size_t hash = static_cast<size_t>(static_cast<const uint8_t*>(hashAt) - reply);
    // A first digit of 0 is refused, so only definite-length blocks pass; the hash + 1 >= received
    // test keeps that digit's read inside the bytes.
    if (hash + 1 >= received || reply[hash + 1] < '1' || reply[hash + 1] > '9') {
        reason = "the reply's block has no length digits after \"#\"";
        return false;
    }
    const size_t digits = static_cast<size_t>(reply[hash + 1] - '0');
    const size_t start = hash + 2 + digits;
    if (start > received) {
        reason = "the reply ends within its block's length";
        return false;
    }
    uint64_t length = 0;
    for (size_t i = hash + 2; i < start; ++i) {
        if (reply[i] < '0' || reply[i] > '9') {
            reason = "the reply's block length is not a number";
            return false;
        }
        length = length * 10 + (reply[i] - '0');
    }
    // The contents end at the declared length or at the last byte received, whichever comes first:
    // length 400 with 350 bytes after start gives 350.
    const size_t available =
        static_cast<size_t>(length < received - start ? length : received - start);
    if (available < kFieldsEnd) {
        reason = "the descriptor is cut short: " + std::to_string(available) + " bytes of the " +
                 std::to_string(kFieldsEnd) + " its fields need";
        return false;
    }
    const uint8_t* p = reply + start;
    if (memcmp(p, "WAVEDESC", 8) != 0) {
        reason = "the block is no WAVEDESC descriptor";
        return false;
    }
    const std::string name = Text(p + kTemplateName, 16);
    if (name != "LECROY_2_2" && name != "LECROY_2_3") {
        reason = "the descriptor's template is " + Shown(name) + ", not LECROY_2_2";
        return false;
    }
    // The byte order is not known yet, so the field's raw bytes are compared; d.lowFirst then
    // governs every number read after it.
    if (p[kCommOrder] == 0 && p[kCommOrder + 1] == 0) {
        d.lowFirst = false;
    } else if (p[kCommOrder] == 1 && p[kCommOrder + 1] == 0) {
        d.lowFirst = true;
    } else {
        reason = "the descriptor's COMM_ORDER is neither HIFIRST nor LOFIRST";
        return false;
    }
    const bool lo = d.lowFirst;
    const uint32_t descriptorLength = static_cast<uint32_t>(Unsigned(p + kWaveDescriptor, 4, lo));
    // The declared length is checked apart from the bytes available, so a descriptor claiming
    // fewer than 292 bytes is refused even when enough arrived.
    if (descriptorLength < kFieldsEnd) {
        reason = "the descriptor says it is " + std::to_string(descriptorLength) +
                 " bytes long, too short for its fields";
        return false;
    }
    d.commType = static_cast<uint16_t>(Unsigned(p + kCommType, 2, lo));
    d.count = Long(p + kWaveArrayCount, lo);
    d.pointsPerScreen = Long(p + kPointsPerScreen, lo);
    d.firstPoint = Long(p + kFirstPoint, lo);
    d.sparsing = Long(p + kSparsingFactor, lo);
    d.verticalGain = Float(p + kVerticalGain, lo);
    d.verticalOffset = Float(p + kVerticalOffset, lo);
    d.maxValue = Float(p + kMaxValue, lo);
    d.minValue = Float(p + kMinValue, lo);
    d.horizInterval = Float(p + kHorizInterval, lo);
    d.horizOffset = Double(p + kHorizOffset, lo);
    d.vertUnit = Text(p + kVertUnit, kUnitLength);
    d.horUnit = Text(p + kHorUnit, kUnitLength);
    return true;
}

bool ScaleOfDescriptor(const WaveDescriptor& d, InstrumentScale& scale, std::string& reason) {
    // Only word transfers sent high byte first are accepted, since the plug-in's code is the first
    // byte of each word.
    if (d.commType != 1) {
        reason = "the instrument sends " +
                 std::string(d.commType == 0 ? "bytes" : "an unknown COMM_TYPE") +
                 ", not the 16-bit words the plug-in reads";
        return false;
    }
    if (d.lowFirst) {
        reason =
            "the instrument sends words low byte first (COMM_ORDER LOFIRST): the plug-in's "
            "codes are not its measurements";
        return false;
    }
    if (!SameWithoutCase(d.vertUnit, "V") || !SameWithoutCase(d.horUnit, "S")) {
        reason = "the trace is in " + Shown(d.vertUnit) + " against " + Shown(d.horUnit) +
                 ", not volts against seconds";
        return false;
    }
    const double gain = d.verticalGain;
    const double offset = d.verticalOffset;
    const double interval = d.horizInterval;
    // A zero gain is refused because it would give every code the same voltage; a negative gain
    // passes, which is why the division sizes below take fabs.
    if (!std::isfinite(gain) || gain == 0) {
        reason = "the descriptor's VERTICAL_GAIN is " + Number(gain);
        return false;
    }
    if (!std::isfinite(offset)) {
        reason = "the descriptor's VERTICAL_OFFSET is " + Number(offset);
        return false;
    }
    if (!std::isfinite(interval) || !(interval > 0)) {
        reason = "the descriptor's HORIZ_INTERVAL is " + Number(interval);
        return false;
    }
    if (!std::isfinite(d.horizOffset)) {
        reason = "the descriptor's HORIZ_OFFSET is " + Number(d.horizOffset);
        return false;
    }
    if (d.count < 0 || d.firstPoint < 0 || d.sparsing < 0) {
        reason = "the descriptor counts points below zero";
        return false;
    }
    // Sparsing 0 and 1 both mean every point: with FIRST_POINT 10, sparsing 4 and interval 1 µs,
    // point n lies at HORIZ_OFFSET + 10 µs + 4n µs.
    const double sparsing = d.sparsing > 1 ? d.sparsing : 1;
    InstrumentScale s;
    s.voltsPerCode = kUnitsPerCode * gain;
    s.voltsAtCodeZero = -kCentreCode * kUnitsPerCode * gain - offset;
    s.firstPointSeconds = d.horizOffset + interval * d.firstPoint;
    s.secondsPerPoint = interval * sparsing;
    s.points = static_cast<uint32_t>(d.count);
    // MAX_VALUE and MIN_VALUE span 8 divisions: with gain 0.01, top 100 and bottom −100, that is
    // 0.25 V per division centred on −offset. Otherwise the 256-code range stands in: with gain
    // 0.0001 and offset 0, 0.8192 V per division centred on code 128, at 0 V.
    const double top = d.maxValue, bottom = d.minValue;
    if (std::isfinite(top) && std::isfinite(bottom) && top > bottom) {
        s.voltsPerDivision = std::fabs(gain) * (static_cast<double>(top) - bottom) / 8;
        s.centreVolts = gain * (static_cast<double>(top) + bottom) / 2 - offset;
    } else {
        s.voltsPerDivision = std::fabs(s.voltsPerCode) * 256 / 8;
        s.centreVolts = s.voltsAtCodeZero + kCentreCode * s.voltsPerCode;
    }
    // Without PNTS_PER_SCREEN, the points sent fill the 10 divisions: count 2500, sparsing 4 and
    // interval 1 µs give 10000 points, 1 ms per division.
    const double screenPoints =
        d.pointsPerScreen > 0 ? d.pointsPerScreen : sparsing * (d.count > 0 ? d.count : 1);
    s.secondsPerDivision = interval * screenPoints / 10;
    s.screenStartSeconds = d.horizOffset;
    // Finite inputs can still overflow in the products above, so the finished scale is checked
    // here; scale is only written once every check has passed.
    if (!scale_reason::IsFinite(s)) {
        reason = "the descriptor's scale is out of range (VERTICAL_GAIN " + Number(gain) + ")";
        return false;
    }
    scale = s;
    return true;
}

bool ParseScaleReply(const uint8_t* reply, size_t received, InstrumentScale& scale,
                     std::string& reason) {
    WaveDescriptor descriptor;
    return ReadWaveDescriptor(reply, received, descriptor, reason) &&
           ScaleOfDescriptor(descriptor, scale, reason);
}

bool SampleOfPoints(const InstrumentScale& scale, size_t index, uint16_t value,
                    SamplePoints& points) {
    // Only 12288 points were asked for, so any larger count is capped: 100 points give 8 full
    // groups and 4 left over.
    const uint32_t taken = scale.points < static_cast<uint32_t>(kMaxPoints)
                               ? scale.points
                               : static_cast<uint32_t>(kMaxPoints);
    const size_t groups = taken / kPointsPerSample;
    const uint32_t rest = taken % kPointsPerSample;
    if (index > groups) {
        return false;
    }
    const uint32_t first = static_cast<uint32_t>(index) * kPointsPerSample;
    if (index < groups) {
        // floor(4 x S / 3) steps by more than one, so the sum is the one
        // whose image is the value.
        const uint32_t sum = (3u * value + 3u) / 4u;
        if ((4u * sum) / 3u != value || sum > 255u * kPointsPerSample) {
            return false;
        }
        points.code = static_cast<double>(sum) / kPointsPerSample;
        points.first = first;
        points.last = first + kPointsPerSample - 1;
        return true;
    }
    // With 100 points, index 8 covers points 96 to 99, and its value, at most 255 × 4 = 1020, is
    // the sum of their four codes, so the mean is value / 4.
    if (index == groups && rest > 0 && value <= 255u * rest) {
        points.code = static_cast<double>(value) / rest;
        points.first = first;
        points.last = first + rest - 1;
        return true;
    }
    return false;
}

}  // namespace lc9350
}  // namespace zvds

namespace zvds_scales {

// Found by the generated list under the family's short name.
extern const zvds::ScaleDialogue lc9350;
// Sends "<channel>:WF? DESC" (for "C1", "C1:WF? DESC"), reads a block reply and hands it to
// ParseScaleReply; SampleOfPoints then maps samples onto points.
const zvds::ScaleDialogue lc9350 = {
    [](const std::string& channel) { return channel + ":WF? DESC"; },  // the descriptor alone
    zvds::ScaleReply::kBlock,
    4096,
    zvds::lc9350::ParseScaleReply,
    zvds::lc9350::SampleOfPoints,
};

}  // namespace zvds_scales
