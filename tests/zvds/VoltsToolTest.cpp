// zvds read where the instrument says its scale: seconds and volts beside the
// codes in CSV and JSON Lines, equal to the signal the bench generated within
// one code's step; the plot in volts against time; --codes-only and the
// families without a scale as before; the plug-ins' dialogues untouched, the
// tool's own query after each of their reads.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoBench.h"
#include "FamilyProfile.h"
#include "Process.h"
#include "ToolFixture.h"
#include "ZvdsScales.h"

namespace {

using namespace ztool;
using ztest::FamilyProfile;

// What the bench generated for each sample of a channel: the mean volts and
// time of the record points the sample stands for, and one code's step.
struct Generated {
    // One entry per sample, in the order of the CSV's rows: the mean volts of the record points
    // that sample stands for.
    std::vector<double> volts;
    std::vector<double> seconds;
    // The volts of one code, voltsPerDivision / codesPerDivision, used as the tolerance for volts;
    // for example 0.5 V/div at 25 codes per division gives 0.02 V.
    double step = 0;
    // Taken from the first two record points only; with fewer than two it stays 0, and the 1%
    // tolerance on seconds is then zero.
    double spacing = 0;  // between record points
    zsim::ChannelScale scale;
};

// Rebuilds from the demo instrument what a scaled read should report: sample k averages `group`
// record points, taking every `sparsing`-th point. For example, with group 2 and sparsing 3,
// sample 1 averages points (2+0)*3 = 6 and (2+1)*3 = 9.
Generated BenchSignal(const FamilyProfile& family, const std::string& address,
                      const std::string& channel, size_t samples) {
    Generated g;
    const ztest::ScaledRead& read = *family.scaledRead;
    const std::shared_ptr<zsim::Instrument> instrument = zsim::MakeDemoInstrument(address);
    zsim::SignalPoints made;
    // The three calls run in order and each only if the one before succeeded, so a null instrument
    // is not dereferenced. EXPECT records a failure but lets the function go on.
    EXPECT_TRUE(instrument && instrument->SignalPointsOf(channel, made) &&
                instrument->Scale(channel, g.scale))
        << address << " " << channel;
    g.step = g.scale.voltsPerDivision / read.codesPerDivision;
    g.spacing = made.seconds.size() > 1 ? made.seconds[1] - made.seconds[0] : 0;
    for (size_t k = 0; k < samples; ++k) {
        double volts = 0, seconds = 0;
        for (size_t j = 0; j < read.group; ++j) {
            const size_t point = (k * read.group + j) * read.sparsing;
            // at() throws std::out_of_range when the made record is shorter than samples * group *
            // sparsing points.
            volts += made.volts.at(point);
            seconds += made.seconds.at(point);
        }
        // Dividing by group turns the sums into the means the tool is expected to write.
        g.volts.push_back(volts / read.group);
        g.seconds.push_back(seconds / read.group);
    }
    return g;
}

// A family the tool has no scale for.
const FamilyProfile* Unscaled() {
    // Returns the first family in Profiles() order with no scaledRead, or nullptr when every
    // family has one; the caller asserts it is not null.
    for (const FamilyProfile* family : ztest::Profiles()) {
        if (family->scaledRead == nullptr) {
            return family;
        }
    }
    return nullptr;
}

// Reads each scaled family's channel from each of its bench instruments to CSV. It then compares
// the seconds and volts columns, row by row, with BenchSignal's means.
TEST_F(ZvdsTool, CsvHasTheBenchsVoltsAndSecondsWithinOneCodesStep) {
    size_t checked = 0;
    for (const FamilyProfile* family : ztest::ScaledProfiles()) {
        const std::string channel = family->scaledRead->channel;
        // Every bench instrument of the family: on GPIB and on serial lines.
        for (const ztest::BenchInstrument& bench : family->bench) {
            SCOPED_TRACE(std::string(family->shortName) + " " + bench.address);
            const std::string csv = dir_ + "/volts.csv";
            const Result r =
                Run({"read", family->shortName, bench.address, channel, "--sim", "-o", csv});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            const std::string text = ReadFile(csv);
            // Looks for the scale's comment line anywhere in the file; on failure it prints the
            // first 200 characters.
            EXPECT_NE(text.find("; seconds from the trigger and volts: the instrument's scale\n"),
                      std::string::npos)
                << text.substr(0, 200);
            const auto rows = Cells(text);
            ASSERT_EQ(rows.at(0), CsvHeader(family->shortName, bench.address, {channel}));
            // One header row plus one row per bench point, for a single capture.
            ASSERT_EQ(rows.size(), 1u + bench.points);
            const Generated g =
                BenchSignal(*family, bench.address, channel, static_cast<size_t>(bench.points));
            for (size_t k = 0; k < static_cast<size_t>(bench.points); ++k) {
                const std::vector<std::string>& row = rows[1 + k];
                // For one channel at the instrument's time base the row has capture, time, index,
                // code, seconds and volts, so the scaled values sit at cells 4 and 5.
                ASSERT_EQ(row.size(), 6u) << k;
                // Seconds must lie within 1% of the record point spacing, and volts within one
                // code's step.
                ASSERT_NEAR(std::stod(row[4]), g.seconds[k], 0.01 * g.spacing) << k;
                ASSERT_NEAR(std::stod(row[5]), g.volts[k], g.step) << k;
            }
            ++checked;
        }
    }
    // Keeps the test from passing with nothing checked when no family is scaled.
    EXPECT_GT(checked, 0u);
}

// A bench channel at a time base of its own (a stored reference) beside one
// at the instrument's: each gets its own seconds in the CSV.
TEST_F(ZvdsTool, ChannelsAtTimeBasesOfTheirOwnEachHaveTheirSeconds) {
    size_t checked = 0;
    for (const FamilyProfile* family : ztest::ScaledProfiles()) {
        // Only the first bench instrument of each family is tried here.
        const ztest::BenchInstrument& bench = family->bench.at(0);
        const std::shared_ptr<zsim::Instrument> instrument =
            zsim::MakeDemoInstrument(bench.address);
        const std::string first = family->scaledRead->channel;
        zsim::ChannelScale own, firstScale;
        ASSERT_TRUE(instrument->Scale(first, firstScale));
        std::string other;
        // `own` holds the scale of the last channel asked for, so after the break it is the other
        // channel's scale, which is used at 259.
        for (const std::string& channel : bench.channels) {
            if (instrument->Scale(channel, own) &&
                own.secondsPerDivision != firstScale.secondsPerDivision) {
                other = channel;
                break;
            }
        }
        // Families with no channel at another time base are skipped; the check at the end needs at
        // least one family that has one.
        if (other.empty()) {
            continue;
        }
        ++checked;
        EXPECT_LT(own.offset, 0) << "a negative offset on the bench";
        const std::string csv = dir_ + "/apart.csv";
        const Result r =
            Run({"read", family->shortName, bench.address, first, other, "--sim", "-o", csv});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = Cells(ReadFile(csv));
        // With different time bases the shared seconds column gives way to a seconds and volts
        // pair per channel, in the order the channels were given.
        ASSERT_EQ(rows.at(0), (std::vector<std::string>{"capture", "time", "index", first, other,
                                                        first + " seconds", first + " volts",
                                                        other + " seconds", other + " volts"}));
        const size_t points = static_cast<size_t>(bench.points);
        const Generated a = BenchSignal(*family, bench.address, first, points);
        const Generated b = BenchSignal(*family, bench.address, other, points);
        for (size_t k = 0; k < points; ++k) {
            const std::vector<std::string>& row = rows.at(1 + k);
            // Cells 5 to 8 follow the header above: the first channel's seconds and volts, then
            // the other's.
            ASSERT_NEAR(std::stod(row.at(5)), a.seconds[k], 0.01 * a.spacing) << k;
            ASSERT_NEAR(std::stod(row.at(6)), a.volts[k], a.step) << k;
            ASSERT_NEAR(std::stod(row.at(7)), b.seconds[k], 0.01 * b.spacing) << k;
            ASSERT_NEAR(std::stod(row.at(8)), b.volts[k], b.step) << k;
        }
    }
    EXPECT_GT(checked, 0u) << "no bench instrument holds a trace at a time base of its own";
}

// Reads two channels for two captures as JSON Lines and checks, capture by capture, each channel's
// volts, seconds and per-division scale against the bench.
TEST_F(ZvdsTool, JsonLinesCarryVoltsSecondsAndTheScale) {
    for (const FamilyProfile* family : ztest::ScaledProfiles()) {
        const ztest::BenchInstrument& bench = family->bench.at(0);
        const std::string first = bench.channels.at(0), second = bench.channels.at(1);
        const std::string out = dir_ + "/volts.jsonl";
        const Result r = Run({"read", family->shortName, bench.address, first, second, "--sim",
                              "--count", "2", "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream lines(ReadFile(out));
        size_t captures = 0;
        // The counter steps once per line parsed, so it ends as the number of capture objects.
        for (std::string line; std::getline(lines, line); ++captures) {
            const nlohmann::json capture = nlohmann::json::parse(line);
            const size_t points = static_cast<size_t>(bench.points);
            for (size_t c = 0; c < 2; ++c) {
                const std::string& channel = c == 0 ? first : second;
                // The same expected signal is rebuilt for each capture, since the bench gives the
                // same waveform every time.
                const Generated g = BenchSignal(*family, bench.address, channel, points);
                // "volts" and "seconds" hold one array per channel, at the channel's position on
                // the command line.
                const auto volts = capture.at("volts").at(c).get<std::vector<double>>();
                const auto seconds = capture.at("seconds").at(c).get<std::vector<double>>();
                ASSERT_EQ(volts.size(), points);
                ASSERT_EQ(seconds.size(), points);
                for (size_t k = 0; k < points; ++k) {
                    ASSERT_NEAR(volts[k], g.volts[k], g.step) << channel << " " << k;
                    ASSERT_NEAR(seconds[k], g.seconds[k], 0.01 * g.spacing) << channel << " " << k;
                }
                // Relative tolerance of one part per million of the bench's own scale.
                EXPECT_NEAR(capture.at("volts_per_division").at(c).get<double>(),
                            g.scale.voltsPerDivision, 1e-6 * g.scale.voltsPerDivision);
                EXPECT_NEAR(capture.at("seconds_per_division").at(c).get<double>(),
                            g.scale.secondsPerDivision, 1e-6 * g.scale.secondsPerDivision);
            }
            // With both scale queries answered, no scale_errors key is written.
            EXPECT_FALSE(capture.contains("scale_errors")) << line.substr(0, 200);
        }
        EXPECT_EQ(captures, 2u);
    }
}

// Codes-only runs of every scaled family, and a plain run of one unscaled family, must give the
// same outputs: codes without seconds or volts in the CSV, JSON and plot.
TEST_F(ZvdsTool, CodesOnlyAndFamiliesWithoutAScaleKeepTheCodesAlone) {
    struct Case {
        const FamilyProfile* family;
        std::vector<std::string> options;
    };
    std::vector<Case> cases;
    for (const FamilyProfile* family : ztest::ScaledProfiles()) {
        cases.push_back({family, {"--codes-only"}});
    }
    // Unscaled() is asserted non-null before its result is used at 327.
    ASSERT_NE(Unscaled(), nullptr);
    cases.push_back({Unscaled(), {}});
    for (const Case& c : cases) {
        const ztest::BenchInstrument& bench = c.family->bench.at(0);
        const std::string channel = bench.channels.at(0);
        std::vector<std::string> arguments = {"read", c.family->shortName, bench.address, channel,
                                              "--sim"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        Result r = Run(arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        // With no -o the CSV goes to standard output, and its header is only capture, time, index
        // and the channel.
        EXPECT_EQ(Cells(r.out).at(0),
                  (std::vector<std::string>{"capture", "time", "index", channel}))
            << c.family->shortName;
        // No "seconds" anywhere in the output, comment lines included.
        EXPECT_EQ(r.out.find("seconds"), std::string::npos) << c.family->shortName;

        const std::string svg = dir_ + "/codes.svg";
        // The same arguments again, now as JSON Lines on standard output with a plot; only the
        // first line, the first capture's object, is parsed.
        arguments.insert(arguments.end(), {"-O", "jsonl", "--svg", svg});
        r = Run(arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        const nlohmann::json capture = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')));
        for (const char* field :
             {"seconds", "volts", "volts_per_division", "seconds_per_division", "scale_errors"}) {
            EXPECT_FALSE(capture.contains(field)) << c.family->shortName << " " << field;
        }
        const std::string plot = ReadFile(svg);
        // The plot keeps the codes' axis and has no volts axis.
        EXPECT_FALSE(GroupTexts(plot, "code-ticks").empty()) << c.family->shortName;
        EXPECT_TRUE(GroupTexts(plot, "volt-ticks").empty()) << c.family->shortName;
    }
}

// The SVG's text elements inside the group with `cls`, as numbers of the unit
// (SI prefixes m and micro read).
std::vector<double> SiValues(const std::vector<std::string>& texts, const std::string& unit) {
    // Each text is read as a number and then the unit, perhaps with a prefix. For example "250 mV"
    // with unit "V" gives 250 and the prefix "m", so 0.25. Other prefixes leave the number
    // unscaled.
    std::vector<double> values;
    for (const std::string& text : texts) {
        std::istringstream in(text);
        double value = 0;
        std::string prefixed;
        in >> value >> prefixed;
        const std::string prefix = prefixed.substr(0, prefixed.size() - unit.size());
        values.push_back(prefix == "m" ? value * 1e-3 : prefix == "\u00b5" ? value * 1e-6 : value);
    }
    return values;
}

TEST_F(ZvdsTool, ThePlotIsInVoltsAgainstTimeOnTheInstrumentsGraticule) {
    for (const FamilyProfile* family : ztest::ScaledProfiles()) {
        const ztest::BenchInstrument& bench = family->bench.at(0);
        const std::string channel = family->scaledRead->channel;
        const std::string svgFile = dir_ + "/volts.svg";
        const Result r = Run({"read", family->shortName, bench.address, channel, "--sim", "-o",
                              ztest::NullDevice(), "--svg", svgFile});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string svg = ReadFile(svgFile);
        // One sample is enough: only the channel's scale is used here.
        const Generated g = BenchSignal(*family, bench.address, channel, 1);
        const zsim::ChannelScale& s = g.scale;
        // Up the side, the instrument's divisions about the centre line.
        const std::vector<double> volts = SiValues(GroupTexts(svg, "volt-ticks"), "V");
        // Nine ticks, with the centre one (i = 4) at -offset. For example, an offset of -0.1 V at
        // 0.5 V/div gives ticks from -1.9 V to 2.1 V.
        ASSERT_EQ(volts.size(), 9u) << family->shortName;
        for (size_t i = 0; i < volts.size(); ++i) {
            EXPECT_NEAR(volts[i], -s.offset + (static_cast<double>(i) - 4) * s.voltsPerDivision,
                        1e-3 * s.voltsPerDivision)
                << family->shortName << " " << i;
        }
        // Along the bottom, the time of every other division from the
        // first: the trigger in the middle of the screen.
        const std::vector<double> times = SiValues(GroupTexts(svg, "time-ticks"), "s");
        // Ticks at -4, -2, 0, 2 and 4 divisions; at 1 ms/div that is -4 ms to 4 ms.
        ASSERT_EQ(times.size(), 5u) << family->shortName;
        for (size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(times[i], (2.0 * i - 4) * s.secondsPerDivision, 1e-3 * s.secondsPerDivision)
                << family->shortName << " " << i;
        }
        // Some axis title ends in a per-division unit.
        EXPECT_NE(svg.find("/div)</text>"), std::string::npos);
        EXPECT_TRUE(GroupTexts(svg, "code-ticks").empty());
        EXPECT_TRUE(GroupTexts(svg, "index-ticks").empty());
        // The legend: the channel's volts per division and time base.
        const std::vector<std::string> legend = GroupTexts(svg, "legend");
        ASSERT_EQ(legend.size(), 1u);
        // The single legend text must name the volts and time scale and the channel's minimum and
        // maximum.
        for (const char* part : {"V/div", "s/div", "min ", "max "}) {
            EXPECT_NE(legend[0].find(part), std::string::npos) << legend[0];
        }
    }
}

#if !defined(_WIN32)  // --trace is Linux only

// The texts of the writes in a trace, in order.
std::vector<std::string> Writes(const std::string& trace) {
    // Collects, in trace order, the quoted text of each line that starts with viWrite(, up to the
    // next `", `.
    std::vector<std::string> writes;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("viWrite(", 0) == 0) {
            const size_t from = line.find('"') + 1;
            writes.push_back(line.substr(from, line.find("\", ", from) - from));
        }
    }
    return writes;
}

// Traces a codes-only run and a scaled run of two channels and two captures each. The scaled run's
// writes, with the tool's scale queries taken out, must equal the codes-only run's writes.
TEST_F(ZvdsTool, TheToolAsksItsScaleAfterEveryReadAndThePluginsDialogueStays) {
    for (const FamilyProfile* family : ztest::ScaledProfiles()) {
        const ztest::BenchInstrument& bench = family->bench.at(0);
        const std::string first = bench.channels.at(0), second = bench.channels.at(1);
        const std::string query = zvds_scales::FindScale(family->shortName)->query(first);
        const std::string codesTrace = dir_ + "/codes.txt", voltsTrace = dir_ + "/volts.txt";
        // Each pair is a trace file and whether the run is codes-only.
        for (const auto& run :
             {std::make_pair(codesTrace, true), std::make_pair(voltsTrace, false)}) {
            std::vector<std::string> arguments = {
                "read",    family->shortName, bench.address, first, second,
                "--sim",   "--count",         "2",           "-o",  ztest::NullDevice(),
                "--trace", run.first};
            if (run.second) {
                arguments.push_back("--codes-only");
            }
            const Result r = Run(arguments);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        const std::vector<std::string> codes = Writes(ReadFile(codesTrace));
        const std::vector<std::string> volts = Writes(ReadFile(voltsTrace));
        // The plug-in's writes, then the tool's query for the same channel:
        // with the queries taken out, the dialogue is the codes-only one.
        std::vector<std::string> plugin;
        size_t asked = 0;
        // Each write that equals either channel's scale query is counted and dropped; the
        // remaining writes keep their order.
        for (const std::string& w : volts) {
            const zvds::ScaleDialogue& d = *zvds_scales::FindScale(family->shortName);
            if (w == d.query(first) || w == d.query(second)) {
                ++asked;
                // A scale query may not come before the plug-in's first write.
                ASSERT_FALSE(plugin.empty());
                continue;
            }
            plugin.push_back(w);
        }
        EXPECT_EQ(plugin, codes) << family->shortName;
        EXPECT_EQ(asked, 4u) << family->shortName;  // two channels, two captures
        // The codes-only run never sends the first channel's scale query.
        for (const std::string& w : codes) {
            EXPECT_NE(w, query);
        }
    }
}

#endif

}  // namespace
