// How a LeCroy 9350/9354 tells its scale: the waveform descriptor alone,
// "<channel>:WF? DESC", and how the plug-in made its samples of the points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "../ScaleDialogue.h"

namespace zvds {
namespace lc9350 {

// The fields of the WAVEDESC descriptor (template LECROY_2_2 or LECROY_2_3)
// that the scale takes, as the instrument sent them.
struct WaveDescriptor {
    bool lowFirst = false;  // COMM_ORDER: 0 HIFIRST, 1 LOFIRST
    uint16_t commType = 0;  // COMM_TYPE: 0 byte, 1 word
    int32_t count = 0;      // WAVE_ARRAY_COUNT: points in the data array
    int32_t pointsPerScreen = 0;
    int32_t firstPoint = 0;  // FIRST_POINT: the transfer's first point (WFSU FP)
    int32_t sparsing = 0;    // SPARSING_FACTOR: every n-th point (WFSU SP; 0 as 1)
    float verticalGain = 0;  // volts = gain x data - offset, data the 16-bit word
    float verticalOffset = 0;
    float maxValue = 0;  // the grid's upper and lower edge, in data units
    float minValue = 0;
    float horizInterval = 0;  // seconds between the acquisition's points
    double horizOffset = 0;   // seconds from the trigger to the first point
    std::string vertUnit;     // VERTUNIT and HORUNIT, to their NUL
    std::string horUnit;
};

// Reads the descriptor from the first `received` bytes of a reply: anything,
// then an IEEE 488.2 definite-length block, found at the first "#" (a digit
// n from 1 to 9, then n decimal digits, the block's length L). The block's
// contents are the descriptor; they end at L bytes or at the bytes received,
// whichever is first, and must reach past the last field read (HORUNIT,
// bytes 244 to 291). Offsets count from the contents' first byte:
//     0  DESCRIPTOR_NAME  "WAVEDESC"
//    16  TEMPLATE_NAME    "LECROY_2_2" or "LECROY_2_3", NUL-terminated
//    32  COMM_TYPE        16-bit, in the COMM_ORDER byte order
//    34  COMM_ORDER       bytes 00 00: HIFIRST; 01 00: LOFIRST (a 16-bit 1 sent
//                         low byte first); anything else is refused
//    36  WAVE_DESCRIPTOR  32-bit length of the descriptor, at least 292
//   116  WAVE_ARRAY_COUNT, 120 PNTS_PER_SCREEN, 132 FIRST_POINT,
//   136  SPARSING_FACTOR  32-bit signed
//   156  VERTICAL_GAIN, 160 VERTICAL_OFFSET, 164 MAX_VALUE, 168 MIN_VALUE,
//   176  HORIZ_INTERVAL   IEEE 754 32-bit
//   180  HORIZ_OFFSET     IEEE 754 64-bit
//   196  VERTUNIT, 244 HORUNIT  48 bytes of text, to the first NUL
// Every number is in the COMM_ORDER byte order. False with `reason` for
// anything else; reads no byte at or beyond `received`.
bool ReadWaveDescriptor(const uint8_t* reply, size_t received, WaveDescriptor& descriptor,
                        std::string& reason);

// The scale of a descriptor whose samples the plug-in made: words sent high
// byte first (the plug-in takes the first byte of each word as the code),
// volts and seconds as units (V, S, any case), a finite, non-zero gain, a
// finite offset, a finite positive interval, a finite horizontal offset,
// points, first point and sparsing not negative. One code's step is 256 x
// gain (the code is the word's high byte); point n is the trace's point
// FIRST_POINT + n x SPARSING_FACTOR, HORIZ_INTERVAL apart from HORIZ_OFFSET.
// The screen: MAX_VALUE and MIN_VALUE are its upper and lower edge (8
// divisions; the code range when they make none), PNTS_PER_SCREEN points
// over its 10 divisions (the points sent when it gives none).
bool ScaleOfDescriptor(const WaveDescriptor& descriptor, InstrumentScale& scale,
                       std::string& reason);

// ReadWaveDescriptor, then ScaleOfDescriptor.
bool ParseScaleReply(const uint8_t* reply, size_t received, InstrumentScale& scale,
                     std::string& reason);

// The plug-in's conversion turned back: of the first min(points, 12288)
// points, sample k < points / 12 is floor(16 x mean) of the codes of points
// 12k to 12k + 11, from which their sum S = ceil(3 x value / 4) follows
// exactly (a value no sum gives holds no measurement); the sample after the
// last full group, when points leave some over, is the plain sum of their
// codes; the samples after that hold none.
bool SampleOfPoints(const InstrumentScale& scale, size_t index, uint16_t value,
                    SamplePoints& points);

}  // namespace lc9350
}  // namespace zvds
