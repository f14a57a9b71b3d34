// What the tool's tests share: running zvds with its own registry store and
// folder, reading what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ztool {

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path);

// A Windows program's text output ends its lines with CR LF; this gives LF.
std::string Lines(std::string text);

// The CSV's channel columns of codes (after capture, time and index, before
// any seconds and volts), as numbers; an empty cell is -1.
std::vector<std::vector<long>> Columns(const std::string& csv);

// Whether a family tells its volts and time scale (the generated list).
bool TellsScale(const std::string& shortName);

// The header of a CSV of `channels` of a bench instrument read with a
// family's plug-in: capture, time, index, the channels, and where the family
// tells its scale, the shared seconds and a volts column per channel (or,
// for channels at time bases of their own, seconds and volts per channel).
std::vector<std::string> CsvHeader(const std::string& shortName, const std::string& address,
                                   const std::vector<std::string>& channels);

// The CSV's rows split at commas, header first; comment lines ("#") left out.
std::vector<std::vector<std::string>> Cells(const std::string& csv);

// The SVG's text elements inside the group with `cls`.
std::vector<std::string> GroupTexts(const std::string& svg, const std::string& cls);

// "2026-12-11T14:05:09.250Z"
bool IsIsoTime(const std::string& text);

// The lines of `text` that contain `part`.
std::vector<std::string> LinesWith(const std::string& text, const std::string& part);

class ZvdsTool : public ::testing::Test {
protected:
    void SetUp() override;
    Result Run(const std::vector<std::string>& arguments);

    std::string dir_;
};

}  // namespace ztool
