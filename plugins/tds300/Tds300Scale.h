// How a Tektronix TDS 300 tells its scale: the waveform preamble of the data
// source the plug-in set, "WFMPRE?", and how the plug-in made its samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "../ScaleDialogue.h"

namespace zvds {
namespace tds300 {

// The preamble's fields that the scale takes, as the instrument sent them.
struct Preamble {
    double bytesPerPoint = 0;  // BYT_NR
    std::string encoding;      // ENCDG: BIN or ASC
    std::string format;        // BN_FMT: RP (unsigned) or RI
    std::string pointFormat;   // PT_FMT: Y, or ENV for min/max pairs
    double points = 0;         // NR_PT
    std::string xUnit;         // XUNIT, without its quotes
    double xIncrement = 0;     // XINCR
    double xZero = 0;          // XZERO (0 when the preamble has none)
    double pointOffset = 0;    // PT_OFF
    std::string yUnit;         // YUNIT, without its quotes
    double yMultiplier = 0;    // YMULT
    double yOffset = 0;        // YOFF
    double yZero = 0;          // YZERO
};

// Reads the preamble from the first `received` bytes of a reply to
// "WFMPRE?", with response headers on or off, up to its line end (trailing
// CR, LF and blanks are left out). The reply is fields separated by ";" (a
// ";" within double quotes belongs to the quoted text).
// Headers on (the reply starts with ":" or a letter): each field is a header
// and its value after a blank; the header's last ":"-separated word names
// the field, in its long or short form and any case (YMULT or YMU; a path
// such as ":WFMPRE:CH1:WFID" names WFID); fields in any order, others
// ignored, the first of a name counts.
// Headers off: the values in the instrument's order, BYT_NR, BIT_NR, ENCDG,
// BN_FMT, BYT_OR, WFID, NR_PT, PT_FMT, XUNIT, XINCR, XZERO, PT_OFF, YUNIT,
// YMULT, YOFF, YZERO (16 fields), or the same without XZERO (15).
// A number (NR1, NR2, NR3) is the whole of its field's value, and finite;
// a text value is taken without its quotes. Every field named in Preamble
// but XZERO is needed. False with `reason` otherwise; reads no byte at or beyond
// `received`.
bool ReadPreamble(const uint8_t* reply, size_t received, Preamble& preamble, std::string& reason);

// The scale of a preamble whose curve the plug-in read: one unsigned byte a
// point (BYT_NR 1, ENCDG BIN, BN_FMT RP), one value a point (PT_FMT Y),
// volts against seconds (YUNIT V or Volts, XUNIT s, any case), a non-zero
// YMULT, a positive XINCR and NR_PT not negative. volts = (code - YOFF) x
// YMULT + YZERO; point n at XZERO + XINCR x (n - PT_OFF). The screen: 25
// codes a division about code 128, NR_PT points over 10 divisions.
bool ScaleOfPreamble(const Preamble& preamble, InstrumentScale& scale, std::string& reason);

// ReadPreamble, then ScaleOfPreamble.
bool ParseScaleReply(const uint8_t* reply, size_t received, InstrumentScale& scale,
                     std::string& reason);

// The plug-in's conversion turned back: sample k is 16 x the code of point
// k, for the first min(points, 1000); a value that is no multiple of 16, or
// a sample beyond them, holds no measurement.
bool SampleOfPoints(const InstrumentScale& scale, size_t index, uint16_t value,
                    SamplePoints& points);

}  // namespace tds300
}  // namespace zvds
