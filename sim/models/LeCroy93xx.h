// A simulated LeCroy 9350 or 9354 as it answers over GPIB with its factory
// settings: short response headers ("CHDR SHORT"), waveforms as a WAVEDESC
// descriptor (template LECROY_2_2, most significant byte first) followed by
// 16-bit data words, each reply ended by a line feed; "<channel>:WF? DESC"
// sends the descriptor alone.
//
// Every channel has a scale (Instrument::SetScale): the descriptor carries it
// (VERTICAL_GAIN is volts per division / 6400, 25 codes of 256 data units a
// division; VERTICAL_OFFSET the offset; MAX_VALUE and MIN_VALUE the grid's
// edges, 4 divisions either side; HORIZ_INTERVAL the record's point spacing,
// the record filling the 10 divisions of the screen; HORIZ_OFFSET the first
// point's time, the trigger at the screen's centre). A signal is digitised
// into the 8-bit code of the high byte; the low byte carries noise, which
// readers of the high byte ignore.
//
// The identity is "LECROY,<model>,<serial>,<firmware>"; an identity reply
// replaces the "*IDN?" answer, header included (the line feed follows as
// usual). The state is changed from tests (and tools) through the public
// members. An instrument that VISA calls may reach from other threads is
// changed inside zsim::WithLock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../Instrument.h"

namespace zsim {

class ZSIM_API LeCroy93xx : public Instrument {
public:
    // model: "9350AM", "9354AM", ...; a 9354 has four input channels.
    explicit LeCroy93xx(const std::string& model = "9354AM",
                        const std::string& serial = "935402378",
                        const std::string& firmware = "08.2.2");

    // The channels (traces, as LeCroy calls them) the instrument knows: C1 to
    // C4 (C1, C2 on a 9350), M1 to M4, TA to TD.
    static std::vector<std::string> ChannelNames(bool fourChannels);
    bool HasChannel(const std::string& name) const;

    // A channel's record: its codes are the instrument's raw data words,
    // signed 16-bit (-32768..32767), the ADC code in the high byte. An empty
    // record is a channel without points. False for a channel the instrument
    // lacks.
    bool SetRecord(const std::string& channel, const std::vector<int32_t>& codes) override;
    bool Record(const std::string& channel, std::vector<int32_t>& codes) const override;

    // Whether a reply ends with a line feed after the block (default true).
    void SetFinalLineFeed(bool on) { m_finalLineFeed = on; }

    // The waveform transfer settings, as the last "WFSU" left them.
    struct Settings {
        uint32_t sparsing = 0;    // SP: 0 and 1 both send every point
        uint32_t maxPoints = 0;   // NP: 0 sends all
        uint32_t firstPoint = 0;  // FP
        uint32_t segment = 0;     // SN
    };
    const Settings& State() const { return m_settings; }

    // The points of a record that the current setup sends.
    std::vector<int16_t> SelectPoints(const std::vector<int16_t>& record) const;
    // The reply to "<channel>:WAVEFORM?" with the current settings.
    std::string WaveformReply(const std::string& channel) const;
    // The 346-byte descriptor for `count` points sent from channel `channel`;
    // `arrayBytes` is WAVE_ARRAY_1, the data bytes that follow it (0 when the
    // descriptor is sent alone).
    std::string Descriptor(const std::string& channel, uint32_t count, uint32_t arrayBytes) const;
    // The reply to "<channel>:WF? DESC".
    std::string DescriptorReply(const std::string& channel) const;

    // Commands that were not understood (a real instrument sets its command
    // error bit and answers nothing).
    const std::vector<std::string>& CommandErrors() const { return m_errors; }

    static constexpr uint32_t kDescriptorLength = 346;
    static constexpr int kCodesPerDivision = 25;

protected:
    void Handle(const std::string& message) override;
    std::string ScaledChannel(const std::string& channel) const override;
    bool SignalLength(size_t points) const override;
    double PointSeconds(const ChannelScale& scale, size_t points, size_t i) const override;
    int32_t Digitise(const ChannelScale& scale, double volts, size_t point) const override;

private:
    enum class Header { Off, Short, Long };

    void Execute(const std::string& command);
    // One query's answer, for the response to the message being executed.
    void Answer(std::string answer, bool block);
    void ParseSetup(const std::string& arguments);
    std::string IdentityAnswer() const;
    // The response header of a waveform query's answer ("C1:WF ALL,").
    std::string ResponseHeader(const std::string& channel, const char* block) const;
    const std::vector<int16_t>& RecordOf(const std::string& name) const;

    std::string m_model;
    std::string m_serial;
    bool m_fourChannels;
    bool m_finalLineFeed = true;
    std::vector<std::string> m_answers;  // of the message being executed
    bool m_blockLast = false;            // its last answer is a waveform block
    Header m_header = Header::Short;
    Settings m_settings;
    std::map<std::string, std::vector<int16_t>> m_records;
    std::vector<std::string> m_errors;
};

}  // namespace zsim
