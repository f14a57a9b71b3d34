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

// The CSV's channel columns (after capture, time and index), as numbers; an
// empty cell is -1.
std::vector<std::vector<long>> Columns(const std::string& csv);

// The CSV's rows split at commas, header first; comment lines ("#") left out.
std::vector<std::vector<std::string>> Cells(const std::string& csv);

// "2026-12-11T14:05:09.250Z"
bool IsIsoTime(const std::string& text);

class ZvdsTool : public ::testing::Test {
protected:
    void SetUp() override;
    Result Run(const std::vector<std::string>& arguments);

    std::string dir_;
};

}  // namespace ztool
