// zvds read as a user relies on it: outputs opened before the first read,
// captures written as they come and kept when the run is interrupted, plots
// drawn to the family's scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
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
    EXPECT_EQ(r.out.rfind("# plugin: " + std::string(AnyFamily().shortName) + "; ", 0), 0u)
        << r.out.substr(0, 60);
    std::string header;
    for (const std::string& column :
         CsvHeader(AnyFamily().shortName, FirstBench().address, {channel})) {
        header += (header.empty() ? "" : ",") + column;
    }
    EXPECT_NE(r.out.find("\n" + header + "\n1,"), std::string::npos) << r.out.substr(0, 200);
    EXPECT_EQ(std::filesystem::exists(dash), existed);
    // The preview then goes to standard error, away from the data.
    EXPECT_EQ(r.err.rfind(channel + " ", 0), 0u) << r.err;
}

TEST_F(ZvdsTool, JsonLinesGiveOneObjectPerCapture) {
    bool byName = true;
    for (const FamilyProfile* family : ztest::Profiles()) {
        const ztest::BenchInstrument& bench = family->bench.at(0);
        const std::string first = bench.channels.at(0), second = bench.channels.at(1);
        // The format by the file's name, or by -O, family by family.
        byName = !byName;
        const std::string out = dir_ + (byName ? "/captures.jsonl" : "/captures.out");
        std::vector<std::string> arguments = {
            "read",  family->shortName, bench.address, first, Lower(second),
            "--sim", "--count",         "3",           "-o",  out};
        if (!byName) {
            arguments.insert(arguments.end(), {"-O", "jsonl"});
        }
        // The second channel in lower case: shown as the instrument spells it.
        const Result r = Run(arguments);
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
            // Named as every output names it: short name, family, file, scale.
            EXPECT_EQ(capture.at("plugin"), family->shortName);
            EXPECT_EQ(capture.at("family"), family->Family().familyName);
            EXPECT_EQ(capture.at("file"), family->Family().fileName);
            EXPECT_EQ(capture.at("scale"), family->Family().fullScale);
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

TEST_F(ZvdsTool, ThePlotShowsTheScaleTheInstrumentAndEachChannelsRange) {
    struct Case {
        const char* plugin;
        const char* address;
        const char* family;
        std::vector<std::string> codes;  // up the side, bottom to top
        std::vector<std::string> channels;
        size_t points;
        const char* file;
    };
    std::vector<Case> cases;
    for (const FamilyProfile* family : ztest::Profiles()) {
        if (!family->plotCodeTicks.empty()) {
            const ztest::BenchInstrument& bench = family->bench.at(0);
            cases.push_back({family->shortName,
                             bench.address,
                             family->Family().familyName,
                             family->plotCodeTicks,
                             {bench.channels.at(0), bench.channels.at(1)},
                             static_cast<size_t>(bench.points),
                             family->Family().fileName});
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
        // Sample indexes at round numbers: every hundred for these records.
        std::vector<std::string> indexes;
        for (size_t index = 0; index < c.points; index += 100) {
            indexes.push_back(std::to_string(index));
        }
        EXPECT_EQ(GroupTexts(svg, "index-ticks"), indexes) << c.plugin;
        EXPECT_NE(svg.find(">code (0.." + c.codes.back() + ")</text>"), std::string::npos)
            << "the codes' axis title";
        EXPECT_NE(svg.find(std::string(c.family) + " \u00b7 " + c.address), std::string::npos)
            << c.plugin;
        // The capture's time, as in the CSV, and the plug-in's file by its
        // name alone (no folder of this machine in a file to share).
        const std::string time = Cells(ReadFile(csvFile)).at(1).at(1);
        EXPECT_NE(svg.find(">" + time + " \u00b7 " + c.file + "</text>"), std::string::npos)
            << c.plugin;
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

TEST_F(ZvdsTool, ACaptureIsOnDiskWhenTakenAndAnInterruptKeepsWhatWasTaken) {
    const size_t points = static_cast<size_t>(FirstBench().points);
    for (const int signal : {SIGINT, SIGTERM}) {
        const std::string csv = dir_ + "/run.csv", svg = dir_ + "/run.svg";
        std::filesystem::remove(csv);
        // The first capture at once, the next one a minute later: the signal
        // comes while the run waits.
        const pid_t pid = Start({"read", AnyFamily().shortName, FirstBench().address,
                                 FirstBench().channels.at(0), FirstBench().channels.at(1), "--sim",
                                 "--count", "10", "--interval", "60", "-o", csv, "--svg", svg},
                                dir_ + "/out", dir_ + "/err");
        ASSERT_GT(pid, 0);
        // Capture 1 is whole on disk while the run waits for capture 2 (a
        // reader with tail -f, or a crash, gets whole captures).
        const auto whole = [&] {
            const std::string text = ReadFile(csv);
            return !text.empty() && text.back() == '\n' && Cells(text).size() == 1 + points;
        };
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(50);
        while (!whole() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const bool onDisk = whole();
        kill(pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(onDisk) << "capture 1 was not whole on disk before the run ended";
        ASSERT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 130) << signal;

        // The interrupt ends the wait: no further capture is taken.
        const auto rows = Cells(ReadFile(csv));
        EXPECT_EQ(rows.size(), 1 + points) << signal;
        for (size_t i = 1; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), rows[0].size()) << i;
            ASSERT_EQ(rows[i][0], "1") << i;
        }
        EXPECT_NE(ReadFile(dir_ + "/err").find("kept 1 of 10 captures"), std::string::npos)
            << ReadFile(dir_ + "/err");
        const std::string plot = ReadFile(svg);
        EXPECT_NE(plot.find(rows.back()[1]), std::string::npos) << "the capture's time";
        EXPECT_EQ(plot.substr(plot.size() - 7), "</svg>\n");
    }
}

TEST_F(ZvdsTool, TheCaptureTimeIsUtcWhateverTheTimeZone) {
    // Five hours west of UTC: a local time written as UTC would be 5 h off.
    const char* zone = std::getenv("TZ");
    const std::string former = zone != nullptr ? zone : "";
    ztest::SetEnvironment("TZ", "XST+05");
    const auto before = std::chrono::system_clock::now();
    const Result r = Run({"read", AnyFamily().shortName, FirstBench().address,
                          FirstBench().channels.at(0), "--sim", "-o", dir_ + "/t.csv"});
    const auto after = std::chrono::system_clock::now();
    ztest::SetEnvironment("TZ", zone != nullptr ? former.c_str() : nullptr);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string time = Cells(ReadFile(dir_ + "/t.csv")).at(1).at(1);
    ASSERT_TRUE(IsIsoTime(time)) << time;
    // The text sorts as time does: it lies between the UTC times around the run.
    const auto Utc = [](std::chrono::system_clock::time_point t) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
        return std::string(text);
    };
    EXPECT_LE(Utc(before), time.substr(0, 19));
    EXPECT_LE(time.substr(0, 19), Utc(after));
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
