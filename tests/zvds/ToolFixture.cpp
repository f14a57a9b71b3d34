/*
 * Helpers for the zvds tool tests: each test gets its own folder, the tool runs as a child process
 * with its output captured in files, and that output is read back with Windows line ends turned
 * into plain newlines. The rest pick apart what the tool wrote (CSV cells and code columns, SVG
 * text, timestamps, matching lines), and CsvHeader builds the CSV header expected from the demo
 * instrument's scales. SetUp must run before Run, because Run writes into the folder that SetUp
 * makes.
 */
#include "ToolFixture.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DemoBench.h"
#include "Process.h"
#include "ZvdsScales.h"

namespace ztool {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// On Windows each "\r" directly before "\n" is dropped, so "a\r\nb" becomes "a\nb" while a lone
// "\r" stays; on other systems the text comes back as it is.
std::string Lines(std::string text) {
#if defined(_WIN32)
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            text[kept++] = text[i];
        }
    }
    text.resize(kept);
#endif
    return text;
}

// Cells are split at every comma with no quoting, so "a,,b," gives "a", "", "b" and "".
std::vector<std::vector<std::string>> Cells(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind('#', 0) == 0) {
            continue;  // the comment line naming the source
        }
        std::vector<std::string> row;
        size_t from = 0;
        for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1) {
            row.push_back(line.substr(from, comma - from));
        }
        row.push_back(line.substr(from));
        rows.push_back(row);
    }
    return rows;
}

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// The code columns sit between the three leading columns and the first scale column. For the
// header capture,time,index,CH1,CH2,seconds,CH1 volts, end stops at 5, giving two columns for CH1
// and CH2. Row 0 is the header and is skipped, and an empty cell reads as -1.
std::vector<std::vector<long>> Columns(const std::string& csv) {
    std::vector<std::vector<long>> columns;
    const auto rows = Cells(csv);
    if (rows.empty()) {
        return columns;
    }
    // The codes end where the instrument's scale begins.
    size_t end = 3;
    while (end < rows[0].size() && rows[0][end] != "seconds" &&
           !EndsWith(rows[0][end], " seconds") && !EndsWith(rows[0][end], " volts")) {
        ++end;
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        for (size_t c = 3; c < rows[r].size() && c < end; ++c) {
            if (columns.size() <= c - 3) {
                // Growing to c - 2 entries makes index c - 3 exist.
                columns.resize(c - 2);
            }
            columns[c - 3].push_back(rows[r][c].empty() ? -1 : std::stol(rows[r][c]));
        }
    }
    return columns;
}

bool TellsScale(const std::string& shortName) {
    return zvds_scales::FindScale(shortName.c_str()) != nullptr;
}

// With CH1 and CH2 on one time base this gives capture,time,index,CH1,CH2,seconds,CH1 volts,CH2
// volts. If the bases differ it gives ...,CH1 seconds,CH1 volts,CH2 seconds,CH2 volts instead.
// Families that tell no scale get only the code columns.
std::vector<std::string> CsvHeader(const std::string& shortName, const std::string& address,
                                   const std::vector<std::string>& channels) {
    std::vector<std::string> header = {"capture", "time", "index"};
    header.insert(header.end(), channels.begin(), channels.end());
    if (!TellsScale(shortName)) {
        return header;
    }
    // The bench's records all fill the screen from the same place: the
    // times differ where the time bases do.
    const std::shared_ptr<zsim::Instrument> instrument = zsim::MakeDemoInstrument(address);
    bool apart = false;
    double base = 0;
    for (const std::string& channel : channels) {
        zsim::ChannelScale scale;
        if (instrument && instrument->Scale(channel, scale)) {
            // A base of 0 means no channel's scale has been seen yet, and channels whose scale is
            // unknown are skipped, so only two known and different time bases set apart.
            apart = apart || (base != 0 && scale.secondsPerDivision != base);
            base = scale.secondsPerDivision;
        }
    }
    if (!apart) {
        header.push_back("seconds");
    }
    for (const std::string& channel : channels) {
        if (apart) {
            header.push_back(channel + " seconds");
        }
        header.push_back(channel + " volts");
    }
    return header;
}

// Collects the contents of each text element after the first group with this class, up to the
// first "</g>" that follows it; without such a group the result is empty.
std::vector<std::string> GroupTexts(const std::string& svg, const std::string& cls) {
    std::vector<std::string> texts;
    const size_t group = svg.find("<g class=\"" + cls + "\"");
    if (group == std::string::npos) {
        return texts;
    }
    const size_t end = svg.find("</g>", group);
    for (size_t at = svg.find("<text", group); at < end; at = svg.find("<text", at + 1)) {
        const size_t from = svg.find('>', at) + 1;
        texts.push_back(svg.substr(from, svg.find("</text>", from) - from));
    }
    return texts;
}

// The text must be exactly 24 characters, with a digit at each "d" of the pattern and the very
// same character everywhere else.
bool IsIsoTime(const std::string& text) {
    const std::string pattern = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != pattern.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find(part) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Pointing the registry store into the test's own folder keeps a "register" run from reaching any
// other test or the user's store.
void ZvdsTool::SetUp() {
    dir_ = ztest::FreshFolder(std::string("tool-") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The Linux registry layer's store; Windows has its own registry.
    ztest::SetEnvironment("ZVDS_REGISTRY_DIR", (dir_ + "/registry").c_str());
}

// Each run overwrites the same two files, so a Result holds only this run's output.
Result ZvdsTool::Run(const std::vector<std::string>& arguments) {
    const std::string out = dir_ + "/stdout", err = dir_ + "/stderr";
    const int status = ztest::RunProgram(ZVDS_TOOL_PATH, arguments, out, err);
    return Result{status, Lines(ReadFile(out)), Lines(ReadFile(err))};
}

}  // namespace ztool
