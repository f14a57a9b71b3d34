// Where captures go as they arrive: an output file (or standard output) and
// the text of each capture as CSV or JSON Lines.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Families.h"
#include "Waveform.h"

namespace zvds_tool {

// A file opened for writing whose failures carry the system's reason.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // "-" is standard output. False with `error` ("cannot write PATH: reason").
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return m_file != nullptr; }
    bool IsStandardOutput() const { return m_standardOutput; }
    // Writes and flushes, so that what was written survives the program.
    bool Write(const std::string& text, std::string& error);
    bool Close(std::string& error);

private:
    std::string Failure() const;
    FILE* m_file = nullptr;
    bool m_standardOutput = false;
    std::string m_path;
};

// "2026-12-11T14:05:09.250Z"
std::string IsoTime(std::chrono::system_clock::time_point time);

// One capture: a trace per channel (empty samples where the read failed,
// with the reason in `errors`).
struct Capture {
    int number = 1;  // from 1
    std::string time;
    const std::vector<Waveform>* waveforms = nullptr;
    const std::vector<std::string>* errors = nullptr;  // one per trace, "" when read
};

enum class Format { kCsv, kJsonl };

// The format a data file's name asks for (".csv", ".jsonl" or ".ndjson");
// false for any other name.
bool FormatOfFileName(const std::string& path, Format& format);
const char* FormatName(Format format);

// The columns of the instrument's scale beside the codes.
struct ScaleColumns {
    // Seconds and volts: a CSV's "seconds" column and a "<channel> volts"
    // column per channel after the codes; JSON Lines' seconds, volts,
    // volts_per_division, seconds_per_division and scale_errors.
    bool volts = false;
    // The CSV gives each channel its own "<channel> seconds" column (before
    // its volts) in place of the one they share.
    bool secondsPerChannel = false;
};

// The columns for captures like `first`: volts when the family tells its
// scale, and a seconds column per channel when the channels of `first` in
// volts disagree on the time of a sample.
ScaleColumns ChooseScaleColumns(bool tellsScale, const std::vector<Waveform>& first);

class CaptureWriter {
public:
    CaptureWriter(Format format, CaptureSource source, std::vector<std::string> channels,
                  ScaleColumns columns = ScaleColumns());
    // The text before the first capture: for CSV a comment line naming the
    // source and its code scale, then the header line.
    void Begin(std::string& out) const;
    // Appends the capture's text to `out`. In a CSV whose channels share
    // the seconds column, a channel whose times differ from the shared ones
    // in this capture gets no volts; its name goes to `apart` when given.
    void Append(const Capture& capture, std::string& out,
                std::vector<std::string>* apart = nullptr) const;
    // The capture as one JSON object, as JSON Lines has it (and the view's
    // API): the source, the channels, the samples, and where the family
    // tells its scale, each channel's volts, seconds and screen.
    nlohmann::ordered_json JsonObject(const Capture& capture) const;

private:
    Format m_format;
    CaptureSource m_source;
    std::vector<std::string> m_channels;
    ScaleColumns m_columns;
};

}  // namespace zvds_tool
