// The instruments of the RHX dialect as the simulator has them: the
// RHX4402A/4403A, the RVT8800/8800U and the RHX6000 answer "MODEL?" with
// their model and "MOD?" with their acquisition mode, take a pause command
// and answer its query, take the "WAV COD/STA/END" transfer settings and
// answer "WAV OUT <channel>" with the channel's record as one block; all
// queries and state (see TableInstrument). Unknown commands are ignored; an
// unknown query gets no answer (a read then times out). What differs between
// the models is data (RhxModel), as in the plug-ins' family tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../TableInstrument.h"

namespace zsim {

// How a model tells which channels hold a waveform.
enum class RhxChannelRule {
    kEachAnsweringOn,  // "<channel>?" answered "<channel> ON" or "<channel> OFF"
    kByVerticalMode,   // one "VMODE?" answers for the inputs
};

// One model of the dialect.
struct RhxModel {
    std::string identity;               // what "MODEL?" answers at power-on
    std::vector<std::string> channels;  // in the instrument's own order
    RhxChannelRule channelRule;
    std::string pauseWord;  // "PAU": "PAU ON", "PAU?" answered "PAU ON"; "PAUSE": answered "ON"
    size_t bytesPerCode;    // 2: each code a word, most significant byte first
    size_t points;          // a record's codes; 0: any number
    // 1: "WAV OUT" sends the whole record; more: the record in that many
    // blocks, "WAV STA" and "WAV END" choosing the first and last sent.
    size_t blocks;
};

class ZSIM_API RhxDialectInstrument : public TableInstrument {
public:
    // The acquisition mode that "MOD?" reports: "STORAGE", "ROLL", ...
    void SetMode(std::string mode) { SetProperty("mode", std::move(mode)); }

    void SetPaused(bool paused) { SetProperty("pause", paused ? "ON" : "OFF"); }
    bool Paused() const { return PropertyValue("pause") == "ON"; }
    // Every pause command received ("PAU ON", "PAUSE OFF", ...), in order.
    std::vector<std::string> PauseCommands() const;

    // The channels, in the instrument's own order.
    const std::vector<std::string>& ChannelNames() const { return m_model.channels; }
    // Switching channels on and off (models whose channels answer "ON").
    void SetChannelOn(const std::string& name, bool on) { SetProperty(name, on ? "ON" : "OFF"); }
    bool ChannelOn(const std::string& name) const { return PropertyValue(name) == "ON"; }
    void SetAllChannels(bool on);

    // The transfer settings as "WAV COD", "WAV STA" and "WAV END" last set them.
    struct Settings {
        std::string coding, start, end;
    };
    Settings State() const;

    // The record's codes (see the model's class) sent as "WAV OUT" answers
    // them; false for a channel the instrument does not have or a record of
    // another length than the model's.
    bool SetRecord(const std::string& channel, const std::vector<int32_t>& codes) override;
    // The bytes that "WAV OUT <name>" answers with, as one message, for any
    // name: replies no real instrument sends.
    void SetRecordReply(const std::string& name, std::string bytes) {
        m_records[name] = std::move(bytes);
    }

protected:
    explicit RhxDialectInstrument(RhxModel model);
    bool RecordReply(const std::string& channel, std::string& block) const override;

private:
    RhxModel m_model;
    std::map<std::string, std::string> m_records;  // the bytes of each record
};

}  // namespace zsim
