// A simulated Morvane RHX6000 oscilloscope, all queries and state (see
// TableInstrument): model id, vertical mode, acquisition mode, run/pause
// state and a record of 1024 points for each of its 22 channels (two inputs,
// twenty reference memories), sent in blocks of 128 points with
// "WAV STA"/"WAV END" choosing the blocks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../TableInstrument.h"

namespace zsim {

class ZSIM_API Rhx6000 : public TableInstrument {
public:
    static constexpr size_t kPoints = 1024;
    static constexpr size_t kBlocks = 8;  // the record is sent in blocks of 128 points

    // A running RHX6104 in storage mode, vertical mode "DUAL", every channel
    // holding its own ramp (see DefaultRecord).
    Rhx6000();

    // What "VMODE?" answers: "DUAL", "CH1", "CH2", "ADD", ...
    void SetVerticalMode(std::string mode) { SetProperty("vmode", std::move(mode)); }
    // What "MOD?" answers: "STORAGE" or "REALTIME", ...
    void SetMode(std::string mode) { SetProperty("mode", std::move(mode)); }
    void SetPaused(bool paused) { SetProperty("pause", paused ? "ON" : "OFF"); }
    bool Paused() const { return PropertyValue("pause") == "ON"; }

    // A record is kPoints codes, each the instrument's 8-bit code (0..255).
    // False for a channel it does not know ("CH1", "REF7") or another length.
    bool SetRecord(const std::string& channel, const std::vector<int32_t>& codes) override;
    static std::vector<int32_t> DefaultRecord(const std::string& channel);

protected:
    bool RecordReply(const std::string& channel, std::string& block) const override;

private:
    // The block range last set with "WAV STA" and "WAV END".
    unsigned WaveStart() const;
    unsigned WaveEnd() const;

    std::map<std::string, std::string> m_records;  // a byte per point
};

}  // namespace zsim
