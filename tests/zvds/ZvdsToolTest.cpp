// zvds as a person runs it: exit statuses, texts, and the numbers in its CSV
// checked against the waveforms of the simulated bench.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoBench.h"
#include "FamilyProfile.h"
#include "Process.h"
#include "ToolFixture.h"
#include "Waveforms.h"

namespace {

using namespace ztool;
using ztest::AnyFamily;
using ztest::FamilyProfile;
using ztest::FirstBench;

// The codes of a channel of the bench: its signal on the screen, or (for an
// instrument given its signal in volts) the record it digitised.
std::vector<uint32_t> BenchCodes(const char* address, const char* channel, size_t points,
                                 uint32_t levels) {
    zsim::WaveShape shape{};
    EXPECT_TRUE(zsim::DemoShape(address, channel, shape)) << address << " " << channel;
    std::vector<uint32_t> codes;
    const std::shared_ptr<zsim::Instrument> instrument = zsim::MakeDemoInstrument(address);
    zsim::SignalPoints signal;
    std::vector<int32_t> record;
    if (instrument && instrument->SignalPointsOf(channel, signal) &&
        instrument->Record(channel, record)) {
        codes.assign(record.begin(), record.end());
        return codes;
    }
    for (double v : zsim::Generate(shape, points)) {
        codes.push_back(zsim::Quantise(v, levels));
    }
    return codes;
}

TEST_F(ZvdsTool, ProbeListsTheChannels) {
    for (const FamilyProfile* family : ztest::Profiles()) {
        for (const ztest::BenchInstrument& bench : family->bench) {
            const Result r = Run({"probe", family->shortName, bench.address, "--sim"});
            EXPECT_EQ(r.status, 0) << bench.address << ": " << r.err;
            EXPECT_NE(r.out.find(std::to_string(bench.channels.size()) + " channels"),
                      std::string::npos)
                << r.out;
            for (const std::string& channel : bench.channels) {
                EXPECT_NE(
                    r.out.find("  " + channel + "  " + std::to_string(bench.points) + " points"),
                    std::string::npos)
                    << bench.address << " " << channel << "\n"
                    << r.out;
            }
        }
    }
}

TEST_F(ZvdsTool, ProbeJsonForScripts) {
    for (const FamilyProfile* family : ztest::Profiles()) {
        const ztest::BenchInstrument& bench = family->bench.at(0);
        const Result r = Run({"probe", family->shortName, bench.address, "--sim", "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("\"result\": 0"), std::string::npos) << r.out;
        for (const std::string& channel : bench.channels) {
            EXPECT_NE(r.out.find("{\"name\": \"" + channel +
                                 "\", \"points\": " + std::to_string(bench.points) + "}"),
                      std::string::npos)
                << r.out;
        }
    }
}

TEST_F(ZvdsTool, ReadGivesTheBenchWaveformsAsCsv) {
    size_t reads = 0;
    for (const FamilyProfile* family : ztest::Profiles()) {
        for (const ztest::BenchSamples& c : family->benchSamples) {
            const std::string plugin = family->shortName;
            const std::string csv = dir_ + "/" + plugin + ".csv";
            const Result r = Run({"read", plugin, c.address, c.channel, "--sim", "-o", csv});
            ASSERT_EQ(r.status, 0) << plugin << ": " << r.err;
            ++reads;
            const auto columns = Columns(ReadFile(csv));
            ASSERT_EQ(columns.size(), 1u) << plugin;
            // Each sample from its group of the bench's codes.
            const auto codes = BenchCodes(c.address, c.channel, c.rawPoints, c.levels);
            std::vector<long> expected;
            for (size_t i = 0; i + c.group <= codes.size(); i += c.group) {
                long sum = 0;
                for (size_t j = 0; j < c.group; ++j) {
                    sum += codes[i + j];
                }
                expected.push_back(c.multiplier * sum);
            }
            EXPECT_EQ(columns[0], expected) << plugin;
            // The preview goes to the terminal, one line per channel.
            EXPECT_EQ(r.out.rfind(c.channel, 0), 0u) << r.out;
        }
    }
    EXPECT_GT(reads, 0u);
}

TEST_F(ZvdsTool, ReadSeveralCapturesNumbersAndTimesThem) {
    const ztest::BenchInstrument& bench = FirstBench();
    const std::string& first = bench.channels.at(0);
    const std::string& second = bench.channels.at(1);
    const size_t points = static_cast<size_t>(bench.points);
    const Result r = Run({"read", AnyFamily().shortName, bench.address, first, second, "--sim",
                          "--count", "3", "--interval", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Cells(r.out);
    ASSERT_EQ(rows.size(), 1u + 3 * points) << r.out.substr(0, 80);
    EXPECT_EQ(rows[0], CsvHeader(AnyFamily().shortName, bench.address, {first, second}));
    for (size_t i = 1; i < rows.size(); ++i) {
        const size_t capture = (i - 1) / points;
        ASSERT_EQ(rows[i].size(), rows[0].size()) << i;
        EXPECT_EQ(rows[i][0], std::to_string(capture + 1)) << i;
        EXPECT_EQ(rows[i][2], std::to_string((i - 1) % points)) << i;
        ASSERT_TRUE(IsIsoTime(rows[i][1])) << rows[i][1];
        // One time per capture, in order (ISO 8601 text sorts as time does).
        EXPECT_EQ(rows[i][1], rows[1 + points * capture][1]) << i;
        EXPECT_LE(rows[1][1], rows[i][1]);
    }
    // Standard error is a file here, not a terminal: no progress line.
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("3/3"), std::string::npos) << r.err;
}

TEST_F(ZvdsTool, SvgIsXmlWithOnePathPerChannel) {
    const std::string svg = dir_ + "/plot.svg";
    const ztest::BenchInstrument& bench = FirstBench();
    const Result r = Run({"read", AnyFamily().shortName, bench.address, bench.channels.at(0),
                          bench.channels.at(1), bench.channels.at(2), "--sim", "-o",
                          ztest::NullDevice(), "--svg", svg});
    ASSERT_EQ(r.status, 0) << r.err;
#if defined(_WIN32)
    // No Python among the Windows programs: the paths are counted here, and the
    // Linux build has the same writer's output read by an XML parser.
    const std::string text = ReadFile(svg);
    size_t paths = 0;
    for (size_t at = text.find("<path "); at != std::string::npos;
         at = text.find("<path ", at + 1)) {
        ++paths;
    }
    EXPECT_EQ(paths, 3u);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
#else
    const std::string check =
        "import sys, xml.etree.ElementTree as E; "
        "r = E.parse(sys.argv[1]).getroot(); "
        "sys.exit(len(r.findall('{http://www.w3.org/2000/svg}path')))";
    EXPECT_EQ(ztest::RunProgram("python3", {"-c", check, svg}, dir_ + "/py.out", dir_ + "/py.err"),
              3)
        << ReadFile(dir_ + "/py.err");
#endif
}

TEST_F(ZvdsTool, DemoWritesAPlotAndCsvPerInstrument) {
    const Result r = Run({"demo", "--out", dir_ + "/demo"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    size_t instruments = 0;
    for (const FamilyProfile* family : ztest::Profiles()) {
        for (const ztest::BenchInstrument& bench : family->bench) {
            const std::string address = bench.address;
            if (address.rfind("DEV", 0) != 0) {
                continue;  // the tour shows the GPIB instruments
            }
            ++instruments;
            const std::string base = std::string(family->shortName) + "-" + address;
            const std::string svg = ReadFile(dir_ + "/demo/" + base + ".svg");
            EXPECT_NE(svg.find("</svg>"), std::string::npos) << base;
            const auto columns = Columns(ReadFile(dir_ + "/demo/" + base + ".csv"));
            EXPECT_EQ(columns.size(), 2u) << base;
            // Its row in the summary.
            char row[64];
            snprintf(row, sizeof row, "%-9s %s", family->shortName, bench.address);
            EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
        }
    }
    EXPECT_GT(instruments, 0u);
}

// The families of `zvds plugins --json`'s registered list.
std::vector<std::string> RegisteredFamilies(const std::string& text) {
    std::vector<std::string> families;
    const nlohmann::json listed = nlohmann::json::parse(text);
    for (const auto& entry : listed.at("registered")) {
        families.push_back(entry.at("family"));
        EXPECT_TRUE(entry.at("loads").get<bool>()) << entry;
    }
    return families;
}

TEST_F(ZvdsTool, RegisterListAndUnregister) {
    // Two families: one to unregister again, one to keep.
    const FamilyProfile& gone = *ztest::Profiles().at(0);
    const FamilyProfile& kept = *ztest::Profiles().at(1);
    const std::string goneName = gone.Family().familyName, keptName = kept.Family().familyName;
    Result r = Run({"register", gone.Path(), kept.Path()});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({"plugins", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(RegisteredFamilies(r.out), (std::vector<std::string>{goneName, keptName})) << r.out;
    // A registered family name serves as PLUGIN.
    r = Run({"probe", keptName, kept.bench.at(0).address, "--sim"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Run({"unregister", gone.Path()});
    ASSERT_EQ(r.status, 0);
    r = Run({"plugins", "--json"});
    EXPECT_EQ(RegisteredFamilies(r.out), (std::vector<std::string>{keptName})) << r.out;
    r = Run({"plugins"});
    const std::string registered = r.out.substr(r.out.find("registered in "));
    EXPECT_EQ(registered.find(goneName), std::string::npos) << r.out;
    EXPECT_NE(registered.find(keptName), std::string::npos) << r.out;
    // Windows' registry outlives the test: leave nothing behind.
    EXPECT_EQ(Run({"unregister", kept.Path()}).status, 0);
    // Where it looked, also when it found nothing.
    r = Run({"plugins"});
    EXPECT_NE(r.out.find("none registered in "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Scopes"), std::string::npos) << r.out;
}

TEST_F(ZvdsTool, PluginsListsWhatItUsesByShortName) {
    Result r = Run({"plugins", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json listed = nlohmann::json::parse(r.out).at("plugins");
    ASSERT_EQ(listed.size(), zvds_families::kCount) << r.out;
    for (size_t i = 0; i < zvds_families::kCount; ++i) {
        const zvds_families::Family& family = zvds_families::kFamilies[i];
        EXPECT_EQ(listed[i].at("name"), family.shortName);
        EXPECT_EQ(listed[i].at("family"), family.familyName);
        EXPECT_TRUE(listed[i].at("loads").get<bool>()) << listed[i];
        EXPECT_NE(listed[i].at("path").get<std::string>().find(family.fileName), std::string::npos);
    }
    r = Run({"plugins"});
    for (const FamilyProfile* family : ztest::Profiles()) {
        EXPECT_NE(r.out.find(std::string("  ") + family->shortName + " "), std::string::npos)
            << r.out;
    }
    EXPECT_NE(r.out.find("(loads)"), std::string::npos) << r.out;
}

TEST_F(ZvdsTool, AFamilyNameWithASlashIsNotTakenForAPath) {
    size_t checked = 0;
    for (const FamilyProfile* family : ztest::Profiles()) {
        const std::string name = family->Family().familyName;
        if (name.find('/') == std::string::npos) {
            continue;
        }
        ++checked;
        const ztest::BenchInstrument& bench = family->bench.at(0);
        Result r = Run({"register", family->Path()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("as \"" + name + "\""), std::string::npos) << r.out;
        r = Run({"probe", name, bench.address, "--sim"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::to_string(bench.channels.size()) + " channels"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(Run({"unregister", family->Path()}).status, 0);
    }
    EXPECT_GT(checked, 0u) << "no family name with a slash";
}

// A failed open says why (the VISA library's status, or what the instrument
// is and which plug-in identifies it) and what to try.
TEST_F(ZvdsTool, AFailedOpenSaysWhyAndWhatToTry) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> texts;  // in standard error, in this order
        std::vector<std::string> absent;
    };
    const std::string plugin = AnyFamily().shortName;
    std::vector<Case> cases = {
        // No instrument there.
        {{"probe", plugin, "DEV29", "--sim"},
         {"Unable to open instrument in device DEV29.",
          "VISA: VI_ERROR_RSRC_NFOUND: no resource at GPIB0::29::INSTR", "zvds scan --sim"},
         {"--sim for the simulated bench"}},
        // Without --sim, the bench is suggested.
        {{"probe", plugin, "DEV29"}, {"Unable to open", "try: --sim for the simulated bench"}, {}},
    };
#if defined(_WIN32)
    // No trace on Windows: it is not suggested.
    cases.push_back({{"probe", plugin, "DEV29", "--sim"}, {"VI_ERROR_RSRC_NFOUND"}, {"--trace"}});
#else
    cases.push_back(
        {{"probe", plugin, "DEV29", "--sim"}, {"--trace - to see every VISA call"}, {}});
    // With a trace, it is not suggested again.
    cases.push_back({{"read", plugin, "DEV29", "X", "--sim", "--trace", dir_ + "/trace.txt"},
                     {"VI_ERROR_RSRC_NFOUND"},
                     {"--trace -"}});
#endif
    // Exit 1; the texts in standard error in their order, the absent ones nowhere.
    const auto expect = [](const std::vector<std::string>& arguments, const Result& r,
                           const std::vector<std::string>& texts,
                           const std::vector<std::string>& absent) {
        std::string shown;
        for (const std::string& a : arguments) {
            shown += " " + a;
        }
        EXPECT_EQ(r.status, 1) << shown << ": " << r.err;
        size_t at = 0;
        for (const std::string& text : texts) {
            at = r.err.find(text, at);
            EXPECT_NE(at, std::string::npos) << shown << ": \"" << text << "\" in\n" << r.err;
        }
        for (const std::string& text : absent) {
            EXPECT_EQ(r.err.find(text), std::string::npos) << shown << ": " << r.err;
        }
    };
    for (const Case& c : cases) {
        expect(c.arguments, Run(c.arguments), c.texts, c.absent);
    }
    // Every family's plug-in on every other family's first instrument: the
    // instrument's own plug-in is named, with the command that reads it.
    for (const FamilyProfile* family : ztest::Profiles()) {
        const ztest::BenchInstrument& bench = family->bench.at(0);
        for (const FamilyProfile* other : ztest::Profiles()) {
            if (other == family) {
                continue;
            }
            const std::vector<std::string> arguments = {"probe", other->shortName, bench.address,
                                                        "--sim"};
            const std::string query = other->Family().identityQuery;
            const Result r = Run(arguments);
            if (r.err.find("Different model access") == std::string::npos) {
                // It did not get as far as a reply to judge: scan tries them all.
                expect(arguments, r, {"zvds scan " + std::string(bench.address) + " --sim"}, {});
                continue;
            }
            expect(arguments, r,
                   {"Different model access in device " + std::string(bench.address),
                    "answers \"" + query + "\" with \"",
                    std::string(family->shortName) + " identifies it: zvds probe " +
                        family->shortName + " " + bench.address + " --sim"},
                   {});
        }
    }
}

TEST_F(ZvdsTool, FailuresAndUsage) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* text;  // in standard error
    };
    const std::string plugin = AnyFamily().shortName;
    const std::string address = FirstBench().address;
    const std::string channel = FirstBench().channels.at(0);
    const std::vector<std::string> read = {"read", plugin, address, channel, "--sim"};
    const auto With = [](std::vector<std::string> arguments,
                         std::initializer_list<const char*> more) {
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    std::vector<Case> cases = {
        {With(read, {"--count", "0"}), 2, "--count"},
        // Numbers are taken whole and in range, or refused.
        {With(read, {"--count", "2x"}), 2, "not a whole number"},
        {With(read, {"--count", "1e3"}), 2, "not a whole number"},
        {With(read, {"--count", "-1"}), 2, "not a whole number"},
        {With(read, {"--count", "99999999999"}), 2, "not in range"},
        {With(read, {"--interval", "1s"}), 2, "--interval"},
        {With(read, {"--interval", "-1"}), 2, "--interval"},
        {With(read, {"--interval", "nan"}), 2, "--interval"},
        {With(read, {"-O", "xml"}), 2, "--format"},
        {{"read", plugin, address, "--sim"}, 2, "name the channels"},
        {With(read, {"--all"}), 2, "--all"},
        {{"probe", dir_ + "/none.so", "DEV1", "--sim"}, 1, "cannot load"},
        {{"probe", SIM_PATH, "DEV1"}, 1, "not a waveform-source plug-in"},
        // A usage error says what is wrong and where the usage is.
        {{"probe", plugin}, 2, "ADDRESS is required\nrun 'zvds probe --help'"},
        {{"probe", plugin, address, "--bogus"}, 2, "run 'zvds probe --help'"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'; the commands are plugins,"},
        {{}, 2, "run 'zvds --help'"},
        // A name that is no plug-in is a usage error, with the valid names.
        {{"probe", "foo", "DEV1", "--sim"}, 2, "unknown plug-in 'foo': give a short name ("},
        {{"read", "nosuchscope", address, channel, "--sim"}, 2, plugin.c_str()},
        // The format: -O, or the output's extension; never both disagreeing.
        {With(read, {"-o", "y.jsonl", "-O", "csv"}), 2, "drop -O or rename the file"},
        {With(read, {"-o", "y.CSV", "-O", "jsonl"}), 2, "is named as csv"},
        {With(read, {"-o", "y.svg"}), 2, "the plot goes to --svg"},
    };
    // Each family's own: the command, its short name, the rest.
    for (const FamilyProfile* family : ztest::Profiles()) {
        for (const ztest::ToolCase& c : family->toolCases) {
            cases.push_back({c.With(family->shortName), c.status, c.text});
        }
    }
    for (const Case& c : cases) {
        const Result r = Run(c.arguments);
        std::string shown;
        for (const std::string& a : c.arguments) {
            shown += " " + a;
        }
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << shown << ": " << r.err;
        if (c.status == 2) {
            // The error, not the whole help.
            EXPECT_EQ(r.err.find("Options:"), std::string::npos) << shown << ": " << r.err;
        }
    }
    EXPECT_EQ(Run({"--help"}).status, 0);
    EXPECT_EQ(Run({"read", "--help"}).status, 0);
}

}  // namespace
