// zvds scan and --trace through the command line, against the simulated bench.
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "DemoBench.h"
#include "FamilyProfile.h"
#include "Process.h"
#include "TextCase.h"
#include "ToolFixture.h"

namespace {

using ztest::FirstBench;
using ztool::LinesWith;
using ztool::Result;

class Scan : public ztool::ZvdsTool {};

using ztest::FamilyProfile;

// Every instrument of the bench, with its family.
struct BenchRow {
    const FamilyProfile* family;
    const ztest::BenchInstrument* bench;
};

std::vector<BenchRow> Bench() {
    std::vector<BenchRow> rows;
    for (const FamilyProfile* family : ztest::Profiles()) {
        for (const ztest::BenchInstrument& bench : family->bench) {
            rows.push_back({family, &bench});
        }
    }
    return rows;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

// Text to find as it is, in a regular expression.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

TEST_F(Scan, FindsEveryBenchInstrumentWithItsPlugin) {
    const Result r = Run({"scan", "--sim"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const BenchRow& row : Bench()) {
        // One line per resource: no other plug-in claims the instrument.
        const auto lines = LinesWith(r.out, row.bench->resource);
        ASSERT_EQ(lines.size(), 1u) << row.bench->resource << "\n" << r.out;
        const std::regex expected(std::string("^") + row.bench->address + " +" +
                                  Escaped(row.bench->resource) + " +" + row.family->shortName +
                                  " +(.+?) +" + Joined(row.bench->channels) + "( |$)");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(lines[0], found, expected)) << lines[0];
        // The model, as the instrument names itself ("9354AM" of "LeCroy 9354AM").
        const std::string model = found[1];
        bool named = false;
        for (const zsim::DemoRow& demo : zsim::DemoRows()) {
            named = named || (demo.address == row.bench->address &&
                              demo.instrument.find(model) != std::string::npos);
        }
        EXPECT_TRUE(named && model != "-") << "model \"" << model << "\": " << lines[0];
    }
    EXPECT_EQ(LinesWith(r.out, "::INSTR").size(), Bench().size()) << r.out;
}

TEST_F(Scan, GivenAddressesAreTriedAsTheyAre) {
    // The first as the host gives it, the second as a resource in lower case.
    const FamilyProfile& first = *ztest::Profiles().at(0);
    const FamilyProfile& second = *ztest::Profiles().at(1);
    const std::string firstResource = FirstBench(0).resource;
    const std::string secondResource = FirstBench(1).resource;
    const std::string lower = ztest::Lower(secondResource);
    const Result r = Run({"scan", "--sim", "--json", FirstBench(0).address, lower, "DEV9"});
    // DEV9 has no instrument: nothing identifies it, which is a failure.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("no plug-in identifies the instrument at DEV9"), std::string::npos)
        << r.err;
    // DEV<n> is GPIB0::<n>, without "::INSTR".
    const std::string translated = firstResource.substr(0, firstResource.rfind("::INSTR"));
    EXPECT_NE(r.out.find(std::string("{\"address\": \"") + FirstBench(0).address +
                         "\", \"resource\": \"" + translated + "\", \"plugins\": [{\"plugin\": \"" +
                         first.shortName + "\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"name\": \"" + FirstBench(0).channels.back() +
                         "\", \"points\": " + std::to_string(FirstBench(0).points) + "}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"address\": \"" + lower + "\", \"resource\": \"" + secondResource +
                         "\", \"plugins\": [{\"plugin\": \"" + second.shortName + "\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("{\"address\": \"DEV9\", \"resource\": \"GPIB0::9\", \"plugins\": []}"),
              std::string::npos)
        << r.out;
}

TEST_F(Scan, UsageErrors) {
    EXPECT_EQ(Run({"scan", "--bogus"}).status, 2);
    EXPECT_EQ(Run({"scan", "--trace"}).status, 2);  // FILE missing
}

#if !defined(_WIN32)

// A tool with no plug-in beside it, none installed and none registered says
// so and fails, where it would otherwise list nothing as if nothing answered.
TEST_F(Scan, WithoutAnyPluginSaysSoAndFails) {
    const std::string alone = dir_ + "/alone/bin";
    std::filesystem::create_directories(alone);
    std::filesystem::copy_file(ZVDS_TOOL_PATH, alone + "/zvds");
    std::filesystem::permissions(alone + "/zvds", std::filesystem::perms::owner_all);
    const std::string out = dir_ + "/out", err = dir_ + "/err";
    const int status = ztest::RunProgram(alone + "/zvds", {"scan", "DEV1"}, out, err);
    EXPECT_EQ(status, 1);
    EXPECT_NE(
        ztool::Lines(ztool::ReadFile(err)).find("zvds: no plug-in to try: none found in " + alone),
        std::string::npos)
        << ztool::Lines(ztool::ReadFile(err));
    EXPECT_EQ(ztool::Lines(ztool::ReadFile(out)), "");
}

// Linux: the registry store is the test's own; Windows has one registry.
TEST_F(Scan, RegisteredPluginIsTriedOnceUnderItsFile) {
    const FamilyProfile& family = *ztest::Profiles().at(0);
    ASSERT_EQ(Run({"register", family.Path()}).status, 0);
    const Result r = Run({"scan", "--sim", FirstBench(0).address});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LinesWith(r.out, FirstBench(0).address).size(), 1u) << r.out;
}

TEST_F(Scan, TraceShowsTheIdentificationQueryAndItsReply) {
    for (const FamilyProfile* family : ztest::Profiles()) {
        const ztest::BenchInstrument& bench = family->bench.at(0);
        SCOPED_TRACE(family->shortName);
        const std::string trace = dir_ + "/trace.txt";
        const Result r =
            Run({"probe", family->shortName, bench.address, "--sim", "--trace", trace});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = ztool::Lines(ztool::ReadFile(trace));
        const auto writes = LinesWith(text, "viWrite(");
        const auto reads = LinesWith(text, "viRead(");
        ASSERT_FALSE(writes.empty()) << text;
        ASSERT_FALSE(reads.empty()) << text;
        EXPECT_FALSE(LinesWith(text, "\"" + std::string(bench.identifyQuery) + "\"").empty())
            << text;
        // The reply, escaped, with its status and the time it took.
        const std::regex reply(R"(^viRead\(0x[0-9A-F]{8}, [0-9]+\) -> ")" +
                               Escaped(bench.identifyReply) +
                               R"([^"]*\\n" = VI_SUCCESS[A-Z_]*  [0-9.]+ ms$)");
        bool found = false;
        for (const std::string& line : reads) {
            found = found || std::regex_search(line, reply);
        }
        EXPECT_TRUE(found) << text;
        EXPECT_FALSE(LinesWith(text, "viSetAttribute(").empty()) << text;
        EXPECT_FALSE(LinesWith(text, "viClose(").empty()) << text;
    }
}

TEST_F(Scan, TraceToStandardErrorShowsBinaryAsLengthAndFirstBytes) {
    size_t checked = 0;
    for (const FamilyProfile* family : ztest::Profiles()) {
        const ztest::TracedBlock* traced = family->tracedBlock;
        if (traced == nullptr) {
            continue;
        }
        ++checked;
        const Result r = Run({"read", family->shortName, traced->address, traced->channel, "--sim",
                              "--trace", "-", "-o", dir_ + "/block.csv"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(LinesWith(r.err, "\"" + std::string(traced->query) + "\"").empty()) << r.err;
        const std::regex block(R"(^viRead\(0x[0-9A-F]{8}, )" + std::string(traced->readCount) +
                               R"(\) -> <[0-9]+ bytes:( [0-9a-f]{2}){16} \.\.\.> = )");
        bool found = false;
        for (const std::string& line : LinesWith(r.err, "viRead(")) {
            found = found || std::regex_search(line, block);
        }
        EXPECT_TRUE(found) << r.err;
    }
    EXPECT_GT(checked, 0u);
}

// Every session a plug-in opened while trying an instrument of another
// family is closed again; the search itself is traced too.
TEST_F(Scan, TracedScanClosesEverySessionItOpens) {
    const std::string trace = dir_ + "/scan.txt";
    const Result r = Run({"scan", "--sim", "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = ztool::Lines(ztool::ReadFile(trace));
    EXPECT_FALSE(LinesWith(text, "viFindRsrc(0x").empty()) << text;
    EXPECT_FALSE(LinesWith(text, "\"?*::INSTR\") -> list 0x").empty()) << text;
    const size_t resources = Bench().size();
    // The first resource comes with the search, each other one by viFindNext.
    EXPECT_EQ(LinesWith(text, "viFindNext(").size(), resources - 1) << text;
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
    // Every plug-in on every instrument, and the tool's own session asking
    // each instrument for its model.
    EXPECT_EQ(opens, zvds_families::kCount * resources + resources) << text;
    EXPECT_TRUE(open.empty()) << (open.empty() ? "" : *open.begin());
}

TEST_F(Scan, UnwritableTraceFailsBeforeAnyCall) {
    const Result r = Run({"probe", ztest::Profiles().at(0)->shortName, FirstBench(0).address,
                          "--sim", "--trace", dir_ + "/no/such/t"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

#endif

}  // namespace
