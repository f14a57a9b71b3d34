// zvds scan and --trace through the command line, against the simulated bench.
#include <map>
#include <regex>
#include <set>

#include "ToolRun.h"

namespace {

using ztest::LinesWith;
using ztest::ToolResult;

class Scan : public ztest::ToolTest {};

struct BenchRow {
    const char* address;
    const char* resource;
    const char* plugin;
    const char* channels;  // the first ones, in order
};

const BenchRow kBench[] = {
    {"DEV1", "GPIB0::1::INSTR", "lc9350", "C1 C2 C3 C4 M1"},
    {"DEV2", "GPIB0::2::INSTR", "lc9350", "C1 C2 M1"},
    {"DEV3", "GPIB0::3::INSTR", "rhx4402", "CH1 CH2 REF1"},
    {"DEV4", "GPIB0::4::INSTR", "rhx6000", "CH1 CH2 REF1"},
    {"DEV5", "GPIB0::5::INSTR", "tds300", "CH1 CH2 MATH1 REF1 REF2"},
    {"DEV6", "GPIB0::6::INSTR", "rvt8800", "CH1 CH2 MEM1"},
};

TEST_F(Scan, FindsEveryBenchInstrumentWithItsPlugin) {
    const ToolResult r = Run({"scan", "--sim"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const BenchRow& row : kBench) {
        // One line per resource: no other plug-in claims the instrument.
        const auto lines = LinesWith(r.out, row.resource);
        ASSERT_EQ(lines.size(), 1u) << row.resource << "\n" << r.out;
        const std::regex expected(std::string("^") + row.address + " +" + row.resource + " +" +
                                  row.plugin + " +" + row.channels + "( |$)");
        EXPECT_TRUE(std::regex_search(lines[0], expected)) << lines[0];
    }
    EXPECT_EQ(LinesWith(r.out, "::INSTR").size(), 6u) << r.out;
}

TEST_F(Scan, GivenAddressesAreTriedAsTheyAre) {
    const ToolResult r = Run({"scan", "--sim", "--json", "DEV5", "gpib0::3::instr", "DEV9"});
    // DEV9 has no instrument: nothing identifies it, which is a failure.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("no plug-in identifies the instrument at DEV9"), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("{\"address\": \"DEV5\", \"resource\": \"GPIB0::5\", \"plugins\": "
                         "[{\"plugin\": \"tds300\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"name\": \"MATH1\", \"points\": 1000}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"address\": \"gpib0::3::instr\", \"resource\": \"GPIB0::3::INSTR\", "
                         "\"plugins\": [{\"plugin\": \"rhx4402\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"address\": \"DEV9\", \"resource\": \"GPIB0::9\", \"plugins\": []}"),
              std::string::npos)
        << r.out;
}

TEST_F(Scan, RegisteredPluginIsTriedOnceUnderItsFile) {
    ASSERT_EQ(Run({"register", DSO_TDS300_PATH}).status, 0);
    const ToolResult r = Run({"scan", "--sim", "DEV5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LinesWith(r.out, "DEV5").size(), 1u) << r.out;
}

TEST_F(Scan, UsageErrors) {
    EXPECT_EQ(Run({"scan", "--bogus"}).status, 2);
    EXPECT_EQ(Run({"scan", "--trace"}).status, 2);  // FILE missing
}

#if !defined(_WIN32)

TEST_F(Scan, TraceShowsTheIdentificationQueryAndItsReply) {
    const std::string trace = dir_ + "/trace.txt";
    const ToolResult r = Run({"probe", "tds300", "DEV5", "--sim", "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = ztest::FileText(trace);
    const auto writes = LinesWith(text, "viWrite(");
    const auto reads = LinesWith(text, "viRead(");
    ASSERT_FALSE(writes.empty()) << text;
    ASSERT_FALSE(reads.empty()) << text;
    EXPECT_FALSE(LinesWith(text, "\"*IDN?\"").empty()) << text;
    // The reply, escaped, with its status and the time it took.
    const std::regex reply(
        R"(^viRead\(0x[0-9A-F]{8}, [0-9]+\) -> "TEKTRONIX,TDS 320,[^"]*\\n" = VI_SUCCESS[A-Z_]*  [0-9.]+ ms$)");
    bool found = false;
    for (const std::string& line : reads) {
        found = found || std::regex_search(line, reply);
    }
    EXPECT_TRUE(found) << text;
    EXPECT_FALSE(LinesWith(text, "viSetAttribute(").empty()) << text;
    EXPECT_FALSE(LinesWith(text, "viClose(").empty()) << text;
}

TEST_F(Scan, TraceToStandardErrorShowsBinaryAsLengthAndFirstBytes) {
    const ToolResult r =
        Run({"read", "lc9350", "DEV1", "C1", "--sim", "--trace", "-", "-o", dir_ + "/c1.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(LinesWith(r.err, "\"C1:WAVEFORM?\"").empty()) << r.err;
    const std::regex block(
        R"(^viRead\(0x[0-9A-F]{8}, 200000\) -> <[0-9]+ bytes:( [0-9a-f]{2}){16} \.\.\.> = )");
    bool found = false;
    for (const std::string& line : LinesWith(r.err, "viRead(")) {
        found = found || std::regex_search(line, block);
    }
    EXPECT_TRUE(found) << r.err;
}

// Every session a plug-in opened while trying an instrument of another
// family is closed again; the search itself is traced too.
TEST_F(Scan, TracedScanClosesEverySessionItOpens) {
    const std::string trace = dir_ + "/scan.txt";
    const ToolResult r = Run({"scan", "--sim", "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = ztest::FileText(trace);
    EXPECT_FALSE(LinesWith(text, "viFindRsrc(0x").empty()) << text;
    EXPECT_FALSE(LinesWith(text, "\"?*::INSTR\") -> list 0x").empty()) << text;
    EXPECT_EQ(LinesWith(text, "viFindNext(").size(), 5u) << text;
    const std::regex opened(R"(^viOpen\(.*-> session (0x[0-9A-F]{8}) = )");
    const std::regex closed(R"(^viClose\((0x[0-9A-F]{8})\) = VI_SUCCESS)");
    std::set<std::string> open;
    size_t opens = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, opened)) {
            open.insert(m[1]);
            ++opens;
        } else if (std::regex_search(line, m, closed)) {
            open.erase(m[1]);
        }
    }
    EXPECT_EQ(opens, 30u) << text;  // five plug-ins on each of six instruments
    EXPECT_TRUE(open.empty()) << (open.empty() ? "" : *open.begin());
}

TEST_F(Scan, UnwritableTraceFailsBeforeAnyCall) {
    const ToolResult r = Run({"probe", "tds300", "DEV5", "--sim", "--trace", dir_ + "/no/such/t"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

#endif

}  // namespace
