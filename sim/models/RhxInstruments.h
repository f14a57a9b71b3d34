// Simulated RHX4402A/4403A and RVT8800/8800U oscilloscopes. Both speak one
// dialect, which is all queries and state (see TableInstrument): "MODEL?",
// "<channel>?" answered "<channel> ON" or "<channel> OFF", "MOD?", "PAU?",
// "PAU ON"/"PAU OFF", the "WAV COD/STA/END" transfer settings and
// "WAV OUT <channel>", which answers with the channel's waveform block.
// Unknown commands are ignored; an unknown query gets no answer (a read then
// times out). Tests set the state and read it back.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../TableInstrument.h"

namespace zsim {

class ZSIM_API RhxDialectInstrument : public TableInstrument {
public:
    // The acquisition mode that "MOD?" reports: "STORAGE", "ROLL", ...
    void SetMode(std::string mode) { SetProperty("mode", std::move(mode)); }

    void SetPaused(bool paused) { SetProperty("pause", paused ? "ON" : "OFF"); }
    bool Paused() const { return PropertyValue("pause") == "ON"; }
    // Every "PAU ON" and "PAU OFF" received, in order.
    std::vector<std::string> PauseCommands() const;

    // The instrument's channels, in its own order.
    const std::vector<std::string>& ChannelNames() const { return m_channelNames; }
    void SetChannelOn(const std::string& name, bool on) { SetProperty(name, on ? "ON" : "OFF"); }
    bool ChannelOn(const std::string& name) const { return PropertyValue(name) == "ON"; }
    void SetAllChannels(bool on);

    // The record's codes (see the family's class) sent as "WAV OUT" answers
    // them; false for a channel the instrument does not have.
    bool SetRecord(const std::string& channel, const std::vector<int32_t>& codes) override;
    // The bytes that "WAV OUT <name>" answers with, as one message, for any
    // name: replies no real instrument sends. A name without a block gets no
    // answer.
    void SetRecordReply(const std::string& name, std::string bytes) {
        m_blocks[name] = std::move(bytes);
    }

    // The transfer settings as last set by "WAV COD", "WAV STA", "WAV END".
    const std::string& Coding() const { return PropertyValue("coding"); }
    const std::string& Start() const { return PropertyValue("start"); }
    const std::string& End() const { return PropertyValue("end"); }

protected:
    // `bytesPerCode`: 2 sends each code as a word, most significant byte first.
    RhxDialectInstrument(std::string identity, std::vector<std::string> channels,
                         size_t bytesPerCode);
    bool RecordReply(const std::string& channel, std::string& block) const override;

private:
    std::vector<std::string> m_channelNames;
    size_t m_bytesPerCode;
    std::map<std::string, std::string> m_blocks;
};

// RHX4402A/4403A: CH1 to CH4 and REF1 to REF4. A record is 1024 codes, each
// the instrument's 16-bit word (0..65535).
class ZSIM_API Rhx4402Instrument : public RhxDialectInstrument {
public:
    static constexpr size_t kWords = 1024;
    // An RHX4402A in storage mode, running, with CH1 on and a ramp on every channel.
    Rhx4402Instrument();
};

// RVT8800/8800U: CH1, CH2, MEM1 and MEM2. A record is 4096 codes, each an
// 8-bit code (0..255).
class ZSIM_API Rvt8800Instrument : public RhxDialectInstrument {
public:
    static constexpr size_t kBytes = 4096;
    // An RVT8801 in storage mode, running, with CH1 on and a ramp on every channel.
    Rvt8800Instrument();
};

}  // namespace zsim
