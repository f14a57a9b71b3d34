// zvds read as a user relies on it: channels checked against the instrument,
// outputs opened before the first read, captures written as they come and
// kept when the run is interrupted, plots drawn to the family's scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "FamilyProfile.h"
#include "Process.h"
#include "TextCase.h"
#include "ToolFixture.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace ztool;
using ztest::AnyFamily;
using ztest::FamilyProfile;
using ztest::FirstBench;
using ztest::Lower;

// "REF1" as "Ref1".
std::string Mixed(std::string text) {
    text = Lower(text);
    if (!text.empty()) {
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    return text;
}

TEST_F(ZvdsTool, AChannelTheInstrumentDoesNotOfferIsRefused) {
    size_t refused = 0;
    for (const FamilyProfile* family : ztest::Profiles()) {
        for (const ztest::ToolCase& c : family->refusedChannels) {
            const Result r = Run(c.With(family->shortName));
            ++refused;
            EXPECT_EQ(r.status, c.status) << c.text;
            EXPECT_NE(r.err.find(c.text), std::string::npos) << c.text << ": " << r.err;
            EXPECT_EQ(r.out, "") << c.text;
        }
    }
    EXPECT_GT(refused, 0u);
}

TEST_F(ZvdsTool, ChannelsAreMatchedWithoutCaseAndShownAsTheInstrumentSpellsThem) {
    // Every family's first bench instrument: its second channel in lower
    // case, its third and fourth as an option in lower and mixed case.
    for (const FamilyProfile* family : ztest::Profiles()) {
        const ztest::BenchInstrument& bench = family->bench.at(0);
        const std::vector<std::string>& names = bench.channels;
        ASSERT_GE(names.size(), 3u) << family->shortName;
        std::vector<std::string> header = {"capture", "time", "index", names[1], names[2]};
        std::string option = Lower(names[2]);
        if (names.size() > 3) {
            option += "," + Mixed(names[3]);
            header.push_back(names[3]);
        }
        Result r =
            Run({"read", family->shortName, bench.address, Lower(names[1]), "-C", option, "--sim"});
        ASSERT_EQ(r.status, 0) << family->shortName << ": " << r.err;
        EXPECT_EQ(Cells(r.out).at(0), header);
        if (family->failingChannel != nullptr &&
            family->failingChannel->address == std::string(bench.address)) {
            continue;  // --all would read the channel that fails
        }
        r = Run({"read", family->shortName, bench.address, "--all", "--sim"});
        ASSERT_EQ(r.status, 0) << family->shortName << ": " << r.err;
        header = {"capture", "time", "index"};
        header.insert(header.end(), names.begin(), names.end());
        EXPECT_EQ(Cells(r.out).at(0), header);
    }
}

TEST_F(ZvdsTool, AFailedChannelIsNamedAndKeepGoingReadsTheOthers) {
    size_t checked = 0;
    for (const FamilyProfile* family : ztest::Profiles()) {
        // A channel its bench instrument lists but cannot deliver.
        const ztest::FailingChannel* failing = family->failingChannel;
        if (failing == nullptr) {
            continue;
        }
        ++checked;
        const std::string csv = dir_ + "/out.csv";
        const std::vector<std::string> channels = {failing->goodChannels.at(0), failing->channel,
                                                   failing->goodChannels.at(1)};
        std::vector<std::string> arguments = {"read", family->shortName, failing->address};
        arguments.insert(arguments.end(), channels.begin(), channels.end());
        arguments.insert(arguments.end(), {"--sim", "-o", csv});
        Result r = Run(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("reading " + std::string(failing->channel) +
                             " (capture 1): " + failing->text),
                  std::string::npos)
            << r.err;
        // The failed capture is not written: the file holds the header alone.
        EXPECT_EQ(Cells(ReadFile(csv)).size(), 1u);

        arguments.insert(arguments.end(), {"--keep-going", "--count", "2"});
        r = Run(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("reading " + std::string(failing->channel) + " (capture 2)"),
                  std::string::npos)
            << r.err;
        const auto columns = Columns(ReadFile(csv));
        ASSERT_EQ(columns.size(), 3u);
        size_t points = 0;
        for (const ztest::BenchInstrument& bench : family->bench) {
            if (bench.address == std::string(failing->address)) {
                points = static_cast<size_t>(bench.points);
            }
        }
        ASSERT_EQ(columns[0].size(), 2u * points);
        for (size_t i = 0; i < columns[0].size(); ++i) {
            ASSERT_GE(columns[0][i], 0) << i;
            ASSERT_EQ(columns[1][i], -1) << i;  // an empty cell
            ASSERT_GE(columns[2][i], 0) << i;
        }
    }
    EXPECT_GT(checked, 0u) << "no bench instrument lists a channel it cannot deliver";
}

TEST_F(ZvdsTool, AnOutputThatCannotBeWrittenFailsBeforeTheFirstRead) {
    struct Case {
        std::vector<std::string> outputs;
    };
    const std::string missing = dir_ + "/no/such/folder/x";
    const std::string csv = dir_ + "/data.csv";
    for (const Case& c :
         {Case{{"-o", missing + ".csv"}}, Case{{"-o", csv, "--svg", missing + ".svg"}}}) {
        std::vector<std::string> arguments = {"read",
                                              AnyFamily().shortName,
                                              FirstBench().address,
                                              FirstBench().channels.at(0),
                                              "--sim",
                                              "--count",
                                              "1000",
                                              "--interval",
                                              "600"};
        arguments.insert(arguments.end(), c.outputs.begin(), c.outputs.end());
        // No capture is taken: with one, the run would last for days.
        const Result r = Run(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write " + missing), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(": No such file or directory"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(csv), "");
}

TEST_F(ZvdsTool, DashIsStandardOutput) {
    const std::filesystem::path dash = std::filesystem::current_path() / "-";
    const bool existed = std::filesystem::exists(dash);
    const std::string channel = FirstBench().channels.at(0);
    const Result r =
        Run({"read", AnyFamily().shortName, FirstBench().address, channel, "--sim", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("capture,time,index," + channel + "\n1,", 0), 0u) << r.out.substr(0, 60);
    EXPECT_EQ(std::filesystem::exists(dash), existed);
    // The preview then goes to standard error, away from the data.
    EXPECT_EQ(r.err.rfind(channel + " ", 0), 0u) << r.err;
}

TEST_F(ZvdsTool, JsonLinesGiveOneObjectPerCapture) {
    for (const FamilyProfile* family : ztest::Profiles()) {
        const ztest::BenchInstrument& bench = family->bench.at(0);
        const std::string first = bench.channels.at(0), second = bench.channels.at(1);
        const std::string out = dir_ + "/captures.jsonl";
        // The second channel in lower case: shown as the instrument spells it.
        const Result r = Run({"read", family->shortName, bench.address, first, Lower(second),
                              "--sim", "--count", "3", "-O", "jsonl", "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream lines(ReadFile(out));
        std::string line;
        int number = 0;
        std::vector<std::vector<long>> captured;
        while (std::getline(lines, line)) {
            ++number;
            const nlohmann::json capture = nlohmann::json::parse(line);
            EXPECT_EQ(capture.at("capture"), number);
            EXPECT_TRUE(IsIsoTime(capture.at("time").get<std::string>())) << capture.at("time");
            EXPECT_NE(capture.at("plugin").get<std::string>().find(family->Name()),
                      std::string::npos);
            EXPECT_EQ(capture.at("family"), family->Family().familyName);
            EXPECT_EQ(capture.at("address"), bench.address);
            EXPECT_EQ(capture.at("channels"), nlohmann::json({first, second}));
            const auto samples = capture.at("samples").get<std::vector<std::vector<long>>>();
            ASSERT_EQ(samples.size(), 2u);
            EXPECT_EQ(samples[0].size(), static_cast<size_t>(bench.points));
            // The bench's waveforms are the same in every capture.
            if (captured.empty()) {
                captured = samples;
            }
            EXPECT_EQ(samples, captured);
        }
        EXPECT_EQ(number, 3);
        // And they are the CSV's numbers.
        const Result csv = Run({"read", family->shortName, bench.address, first, second, "--sim"});
        EXPECT_EQ(Columns(csv.out), captured);
    }
}

// The SVG's text elements inside the group with `cls`.
std::vector<std::string> GroupTexts(const std::string& svg, const std::string& cls) {
    std::vector<std::string> texts;
    const size_t group = svg.find("<g class=\"" + cls + "\"");
    const size_t end = svg.find("</g>", group);
    for (size_t at = svg.find("<text", group); at < end; at = svg.find("<text", at + 1)) {
        const size_t from = svg.find('>', at) + 1;
        texts.push_back(svg.substr(from, svg.find("</text>", from) - from));
    }
    return texts;
}

TEST_F(ZvdsTool, ThePlotShowsTheScaleTheInstrumentAndEachChannelsRange) {
    struct Case {
        const char* plugin;
        const char* address;
        const char* family;
        std::vector<std::string> codes;  // up the side, bottom to top
        std::vector<std::string> channels;
    };
    std::vector<Case> cases;
    for (const FamilyProfile* family : ztest::Profiles()) {
        if (!family->plotCodeTicks.empty()) {
            const ztest::BenchInstrument& bench = family->bench.at(0);
            cases.push_back({family->shortName,
                             bench.address,
                             family->Family().familyName,
                             family->plotCodeTicks,
                             {bench.channels.at(0), bench.channels.at(1)}});
        }
    }
    EXPECT_FALSE(cases.empty());
    for (const Case& c : cases) {
        const std::string svgFile = dir_ + "/" + c.plugin + ".svg";
        const std::string csvFile = dir_ + "/" + c.plugin + ".csv";
        const Result r = Run({"read", c.plugin, c.address, c.channels[0], c.channels[1], "--sim",
                              "-o", csvFile, "--svg", svgFile});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string svg = ReadFile(svgFile);
        EXPECT_EQ(GroupTexts(svg, "code-ticks"), c.codes) << c.plugin;
        EXPECT_EQ(GroupTexts(svg, "index-ticks"),
                  (std::vector<std::string>{"0", "102", "205", "307", "409", "512", "614", "716",
                                            "818", "921", "1023"}))
            << c.plugin;
        EXPECT_NE(svg.find(std::string(c.family) + " \u00b7 " + c.address), std::string::npos)
            << c.plugin;
        // The capture's time, as in the CSV.
        const std::string time = Cells(ReadFile(csvFile)).at(1).at(1);
        EXPECT_NE(svg.find(">" + time + " \u00b7 "), std::string::npos) << c.plugin;
        // Each channel's minimum and maximum, from the same data.
        const auto columns = Columns(ReadFile(csvFile));
        ASSERT_EQ(columns.size(), 2u);
        std::vector<std::string> legend;
        for (size_t i = 0; i < 2; ++i) {
            const auto range = std::minmax_element(columns[i].begin(), columns[i].end());
            legend.push_back(c.channels[i] + "  min " + std::to_string(*range.first) + "  max " +
                             std::to_string(*range.second) + "  (of 0.." + c.codes.back() + ")");
        }
        EXPECT_EQ(GroupTexts(svg, "legend"), legend) << c.plugin;
    }
}

#if !defined(_WIN32)

// Starts zvds without waiting for it; its output goes to files.
pid_t Start(const std::vector<std::string>& arguments, const std::string& out,
            const std::string& err) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ZVDS_TOOL_PATH));
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(e, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

TEST_F(ZvdsTool, AnInterruptKeepsTheCapturesTakenInCompleteFiles) {
    const size_t points = static_cast<size_t>(FirstBench().points);
    for (const int signal : {SIGINT, SIGTERM}) {
        const std::string csv = dir_ + "/run.csv", svg = dir_ + "/run.svg";
        std::filesystem::remove(csv);
        // One capture a second: the signal comes while the run waits.
        const pid_t pid = Start({"read", AnyFamily().shortName, FirstBench().address,
                                 FirstBench().channels.at(0), FirstBench().channels.at(1), "--sim",
                                 "--count", "10", "--interval", "1", "-o", csv, "--svg", svg},
                                dir_ + "/out", dir_ + "/err");
        ASSERT_GT(pid, 0);
        // Each capture is on disk when it is taken: wait for the second.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Cells(ReadFile(csv)).size() < 1 + 2 * points &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 130) << signal;

        const auto rows = Cells(ReadFile(csv));
        const size_t kept = (rows.size() - 1) / points;
        EXPECT_EQ((rows.size() - 1) % points, 0u) << "a capture cut short";
        EXPECT_GE(kept, 2u);
        EXPECT_LT(kept, 10u);
        for (size_t i = 1; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 5u) << i;
            ASSERT_EQ(rows[i][0], std::to_string((i - 1) / points + 1)) << i;
        }
        EXPECT_NE(ReadFile(dir_ + "/err").find("kept " + std::to_string(kept) + " of 10 captures"),
                  std::string::npos)
            << ReadFile(dir_ + "/err");
        const std::string plot = ReadFile(svg);
        EXPECT_NE(plot.find(rows.back()[1]), std::string::npos) << "the last capture's time";
        EXPECT_EQ(plot.substr(plot.size() - 7), "</svg>\n");
    }
}

TEST_F(ZvdsTool, RegisteringIntoAStoreThatCannotBeWrittenFails) {
    ztest::SetEnvironment("ZVDS_REGISTRY_DIR", "/proc/zvds-no-store");
    const Result r = Run({"register", AnyFamily().Path()});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("/proc/zvds-no-store/machine.reg"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("registered"), std::string::npos) << r.out;
}

#endif

}  // namespace
