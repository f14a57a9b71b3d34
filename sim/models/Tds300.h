// A simulated Tektronix TDS 320/350 oscilloscope. It parses messages as the
// instrument does (";" separates commands, a following command continues in
// the subsystem of the one before, ":" starts again at the root, keywords in
// long or short form, any case), answers with response headers until
// "HEADER OFF" arrives, and sends "CURVE?" as a definite-length block in the
// encoding, width, source and start/stop window set with the DATA commands,
// and "WFMPRE?" as the preamble of that curve. The repeat-addressing setting
// belongs to the VISA session, not to the instrument: read it with
// zsim::SessionAttribute.
//
// Every source has a scale (Instrument::SetScale), which the preamble
// carries: 25 digitising levels a division (YMULT is volts per division /
// 25), the offset in YOFF (the level of YZERO volts, 0 V, is the centre code
// plus the offset in levels), XINCR the spacing of the record's 1000 points
// over the screen's 10 divisions, PT_OFF the trigger at the record's middle
// and XZERO 0. A signal is digitised into the 8-bit code, 128 the centre line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../Instrument.h"

namespace zsim {

class ZSIM_API Tds300 : public Instrument {
public:
    static constexpr size_t kPoints = 1000;  // the longest record of the 320/350
    static constexpr int kLevelsPerDivision = 25;

    enum class Encoding { Ascii, RiBinary, RpBinary, SriBinary, SrpBinary };

    // The instrument's settings that a controller can change.
    struct Settings {
        bool headers = true;
        std::string source = "CH1";  // CH1, CH2, MATH, REF1 or REF2
        Encoding encoding = Encoding::RiBinary;
        unsigned width = 1;  // bytes per point, 1 or 2
        unsigned start = 1;  // first point sent, from 1
        unsigned stop = kPoints;
        unsigned recordLength = kPoints;
    };

    // "TDS 320" or "TDS 350" (any text), with every record its own ramp. The
    // identity is "TEKTRONIX,<model>,0,CF:91.1CT FV:v1.00"; an identity reply
    // replaces the "*IDN?" answer, header included.
    explicit Tds300(const std::string& model = "TDS 320");

    Settings& State() { return m_settings; }
    const Settings& State() const { return m_settings; }

    // A record is kPoints codes, each the instrument's 8-bit code (0..255, 128
    // the centre line), of a source ("CH1", "MATH" or "MATH1", "REF2", ...);
    // false for a source the instrument does not have or another length.
    bool SetRecord(const std::string& channel, const std::vector<int32_t>& codes) override;
    bool Record(const std::string& channel, std::vector<int32_t>& codes) const override;
    static std::vector<int32_t> DefaultRecord(const std::string& channel);

    // The answer to "WFMPRE?" for the current source and settings, without
    // the line end.
    std::string Preamble() const;

protected:
    void Handle(const std::string& message) override;
    std::string ScaledChannel(const std::string& channel) const override;
    bool SignalLength(size_t points) const override;
    double PointSeconds(const ChannelScale& scale, size_t points, size_t i) const override;
    int32_t Digitise(const ChannelScale& scale, double volts, size_t point) const override;

private:
    // Runs one command of a message; a query appends its answer to `replies`.
    void Execute(const std::vector<std::string>& path, const std::string& argument, bool query,
                 std::vector<std::string>& replies);
    std::string Curve() const;
    // The first and last point of the record that "CURVE?" sends, from 1.
    void Window(unsigned& first, unsigned& last) const;

    Settings m_settings;
    std::map<std::string, std::vector<uint8_t>> m_records;
    static constexpr size_t kNoBlock = static_cast<size_t>(-1);
    size_t m_blockReply = kNoBlock;  // which reply of the message is a binary curve
};

}  // namespace zsim
