// Every family of the list read by zvds through the adapter library and the
// simulated adapter, on a pseudo-terminal and on TCP, as a user does it:
// ZVDS_PROLOGIX=<where it serves> zvds read ... --visa prologix. On Windows
// the tool runs from a folder of its own with prologix\VISA32.dll beside it,
// as the host's program runs with it. The samples are those of the
// in-process bench (zvds --sim), or the rig's; no time-out is waited (the
// adapter counts the ones it waits).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DemoBench.h"
#include "FamilyProfile.h"
#include "Process.h"
#include "ServedAdapter.h"

namespace {

using ztest::FamilyProfile;
using ztest::Link;
using ztest::MillisecondsSince;
using Clock = std::chrono::steady_clock;

struct FamilyLink {
    const FamilyProfile* profile;
    Link link;
};

std::vector<FamilyLink> Cases() {
    std::vector<FamilyLink> cases;
    for (const FamilyProfile* profile : ztest::Profiles()) {
        for (Link link : ztest::Links()) {
            cases.push_back({profile, link});
        }
    }
    return cases;
}

struct ToolRun {
    int status;
    std::string out;
    std::string err;
    long long ms;
};

std::string Text(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    std::string s = text.str();
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());  // a Windows program's line ends
    return s;
}

// A CSV without its time column: what two reads of the same samples share.
std::string Samples(const std::string& csv) {
    std::istringstream lines(csv);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find(',');
        const size_t second = first == std::string::npos ? first : line.find(',', first + 1);
        out += second == std::string::npos ? line : line.substr(0, first) + line.substr(second);
        out += "\n";
    }
    return out;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ",") + name;
    }
    return joined;
}

// The bench's GPIB instruments of a family, with the channels that show a signal.
std::vector<zsim::DemoRow> GpibRows(const FamilyProfile& profile) {
    std::vector<zsim::DemoRow> rows;
    for (const zsim::DemoRow& row : zsim::DemoRowsOf(profile.shortName)) {
        if (!row.serial) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::string Channels(const zsim::DemoRow& row) {
    std::vector<std::string> names;
    for (const zsim::DemoSignal& s : row.signals) {
        names.push_back(s.channel);
    }
    return Joined(names);
}

class FamilyOverAdapterTest : public ::testing::TestWithParam<FamilyLink> {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir_ = ztest::FreshFolder("prologix-family-" + name);
        served.Start(GetParam().link);
    }

    const FamilyProfile& Family() const { return *GetParam().profile; }
    const char* LinkName() const { return ztest::LinkName(GetParam().link); }

    ToolRun Tool(const std::string& program, std::vector<std::string> arguments) {
        const auto start = Clock::now();
        const int status = ztest::RunProgram(program, arguments, dir_ + "/out", dir_ + "/err");
        return ToolRun{status, Text(dir_ + "/out"), Text(dir_ + "/err"), MillisecondsSince(start)};
    }

    // zvds through the adapter: on Windows from a folder with the adapter's
    // VISA32.dll beside the tool and the plug-ins, as a host program has it.
    ToolRun OverAdapter(std::vector<std::string> arguments) {
#if defined(_WIN32)
        return Tool(HostFolder() + "/zvds.exe", arguments);
#else
        arguments.push_back("--visa");
        arguments.push_back("prologix");
        return Tool(ZVDS_TOOL_PATH, arguments);
#endif
    }

    // The same command against the in-process bench.
    ToolRun InProcess(std::vector<std::string> arguments) {
        arguments.push_back("--sim");
        return Tool(ZVDS_TOOL_PATH, arguments);
    }

    // A read over the adapter, good and without a time-out waited, and the
    // samples it wrote.
    std::string GoodRead(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = arguments;
        all.push_back("-o");
        all.push_back(dir_ + "/adapter.csv");
        const size_t waited = served.TimeoutsWaited();
        const ToolRun run = OverAdapter(all);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(served.TimeoutsWaited(), waited) << "a time-out was waited out";
        // A time-out costs 10 s; a good read far less, even on a loaded machine.
        EXPECT_LT(run.ms, 5000);
        return Samples(Text(dir_ + "/adapter.csv"));
    }

    std::string BenchRead(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = arguments;
        all.push_back("-o");
        all.push_back(dir_ + "/bench.csv");
        const ToolRun run = InProcess(all);
        EXPECT_EQ(run.status, 0) << run.err;
        return Samples(Text(dir_ + "/bench.csv"));
    }

#if defined(_WIN32)
    // A folder as the host's program has it: the tool, the plug-ins and the
    // adapter's VISA32.dll side by side.
    static std::string HostFolder() {
        static const std::string folder = [] {
            namespace fs = std::filesystem;
            const std::string dir = ztest::FreshFolder("prologix-host-folder");
            fs::copy_file(ZVDS_TOOL_PATH, dir + "/zvds.exe");
            fs::copy_file(ZVDS_PROLOGIX_PATH, dir + "/VISA32.dll");
            for (const FamilyProfile* p : ztest::Profiles()) {
                const fs::path plugin = ztest::FamilyPluginPath(p->shortName);
                fs::copy_file(plugin, dir + "/" + plugin.filename().string());
            }
            return dir;
        }();
        return folder;
    }
#endif

    std::string dir_;
    ztest::ServedAdapter served;
};

TEST_P(FamilyOverAdapterTest, ReadsEveryBenchInstrumentAsTheInProcessBench) {
    for (const zsim::DemoRow& row : GpibRows(Family())) {
        const std::vector<std::string> read = {"read",        Family().shortName, row.address, "-C",
                                               Channels(row), "--count",          "2"};
        const std::string expected = BenchRead(read);
        ASSERT_FALSE(expected.empty());
        // Twice: the second process finds the adapter as the first left it.
        EXPECT_EQ(GoodRead(read), expected) << row.address;
        EXPECT_EQ(GoodRead(read), expected) << row.address;
    }
}

TEST_P(FamilyOverAdapterTest, ReadsBlocksFullOfTheBytesTheLinkMustCarry) {
    const ztest::Rig rig = Family().makeRig(ztest::kAwkwardSeed);
    served.Server().WithAdapter(
        [&](zsim::SimulatedAdapter& adapter) { adapter.Attach(7, rig.instrument); });
    const std::string csv =
        GoodRead({"read", Family().shortName, "DEV7", "-C", Joined(rig.channels), "--count", "2"});
    std::istringstream lines(csv);
    std::string line;
    do {
        std::getline(lines, line);  // comments, then the header
    } while (!line.empty() && line[0] == '#');
    size_t rows = 0;
    for (; std::getline(lines, line); ++rows) {
        std::istringstream cells(line);
        std::string capture, index, cell;
        std::getline(cells, capture, ',');
        std::getline(cells, index, ',');
        for (const std::string& channel : rig.channels) {
            ASSERT_TRUE(std::getline(cells, cell, ',')) << line;
            EXPECT_EQ(std::stoul(cell), rig.samples.at(channel).at(std::stoul(index)))
                << channel << " point " << index;
        }
    }
    EXPECT_EQ(rows, 2 * static_cast<size_t>(rig.points));
}

TEST_P(FamilyOverAdapterTest, FindsTheAdapterInASavedAutoModeWithStaleBytes) {
    served.Stop();
    zsim::AdapterServer::Options options;
    options.saved.autoRead = 1;
    options.saved.eoi = 0;
    options.saved.eos = 0;
    options.saved.eotEnable = 0;
    options.saved.readTimeoutMs = 3000;
    options.stale = "*IDN LECROY,STALE,0,1\r\n";
    served.Start(GetParam().link, options);
    const zsim::DemoRow row = GpibRows(Family()).at(0);
    const std::vector<std::string> read = {"read", Family().shortName, row.address, "-C",
                                           Channels(row)};
    EXPECT_EQ(GoodRead(read), BenchRead(read));
}

TEST_P(FamilyOverAdapterTest, AnAdapterGoneMidBlockFailsTheReadAndTheNextReadIsGood) {
    const zsim::DemoRow row = GpibRows(Family()).at(0);
    const std::string channel = row.signals.at(0).channel;
    const std::vector<std::string> read = {"read", Family().shortName, row.address, channel};
    // Text replies are short; every family's block is longer than this.
    served.Server().HangUpInReplyLongerThan(500);
    const ToolRun cut =
        OverAdapter({"read", Family().shortName, row.address, channel, "-o", dir_ + "/cut.csv"});
    EXPECT_EQ(cut.status, 1) << cut.err;
    EXPECT_TRUE(cut.err.find("Error reading from instrument in device " + row.address) !=
                    std::string::npos ||
                cut.err.find("Error interpreting instrument response in device " + row.address) !=
                    std::string::npos)
        << cut.err;
    EXPECT_LT(cut.ms, 5000);
    EXPECT_EQ(GoodRead(read), BenchRead(read));
}

TEST_P(FamilyOverAdapterTest, AnAddressWhereNothingAnswersFailsTheOpenQuickly) {
    const ToolRun probe = OverAdapter({"probe", Family().shortName, "DEV9"});
    EXPECT_EQ(probe.status, 1);
    EXPECT_NE(probe.err.find("Unable to open instrument in device DEV9."), std::string::npos)
        << probe.err;
    EXPECT_LT(probe.ms, 3000);
}

TEST_P(FamilyOverAdapterTest, TwoInstrumentsReadAlternatelyOnOneAdapter) {
    // This family's instrument and the next family's, one after the other.
    const auto& all = ztest::Profiles();
    const size_t at = std::find(all.begin(), all.end(), &Family()) - all.begin();
    const FamilyProfile& other = *all[(at + 1) % all.size()];
    const zsim::DemoRow mine = GpibRows(Family()).at(0);
    const zsim::DemoRow theirs = GpibRows(other).at(0);
    const std::vector<std::string> a = {"read", Family().shortName, mine.address, "-C",
                                        Channels(mine)};
    const std::vector<std::string> b = {"read", other.shortName, theirs.address, "-C",
                                        Channels(theirs)};
    const std::string expectedA = BenchRead(a);
    const std::string expectedB = BenchRead(b);
    EXPECT_EQ(GoodRead(a), expectedA);
    EXPECT_EQ(GoodRead(b), expectedB);
    EXPECT_EQ(GoodRead(a), expectedA);
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyOverAdapterTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FamilyLink>& info) {
                             return std::string(info.param.profile->Name()) + "_" +
                                    ztest::LinkName(info.param.link);
                         });

}  // namespace
