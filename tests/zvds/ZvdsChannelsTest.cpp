// zvds read's channels as a user names them: checked against the
// instrument, matched without case and shown as the instrument spells them,
// --all leaving out the channels without a waveform, and a channel that
// fails named while what was read is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "FamilyProfile.h"
#include "TextCase.h"
#include "ToolFixture.h"

namespace {

using namespace ztool;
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

TEST_F(ZvdsTool, ANearMissOfTwoCharactersGetsItsSuggestion) {
    size_t checked = 0;
    for (const FamilyProfile* family : ztest::Profiles()) {
        const ztest::BenchInstrument& bench = family->bench.at(0);
        for (const std::string& channel : bench.channels) {
            if (channel.size() != 2) {
                continue;
            }
            // The channel with its second character changed into one that
            // names no channel ("C5" beside C1 to C4).
            std::string missed;
            for (char c : std::string("0123456789XYZ")) {
                const std::string candidate = Lower(channel.substr(0, 1) + c);
                bool offered = false;
                for (const std::string& other : bench.channels) {
                    offered = offered || Lower(other) == candidate;
                }
                if (!offered) {
                    missed = channel.substr(0, 1) + c;
                    break;
                }
            }
            const Result r = Run({"read", family->shortName, bench.address, missed, "--sim"});
            ++checked;
            EXPECT_EQ(r.status, 2) << missed;
            EXPECT_NE(r.err.find("no channel \"" + missed + "\""), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("; did you mean "), std::string::npos) << missed << ": " << r.err;
            break;
        }
    }
    EXPECT_GT(checked, 0u) << "no bench instrument has a channel of two characters";
}

TEST_F(ZvdsTool, ChannelsAreMatchedWithoutCaseAndShownAsTheInstrumentSpellsThem) {
    // Every family's first bench instrument: its second channel in lower
    // case, its third and fourth as an option in lower and mixed case.
    for (const FamilyProfile* family : ztest::Profiles()) {
        const ztest::BenchInstrument& bench = family->bench.at(0);
        const std::vector<std::string>& names = bench.channels;
        ASSERT_GE(names.size(), 3u) << family->shortName;
        std::vector<std::string> channels = {names[1], names[2]};
        std::string option = Lower(names[2]);
        if (names.size() > 3) {
            option += "," + Mixed(names[3]);
            channels.push_back(names[3]);
        }
        std::vector<std::string> header = CsvHeader(family->shortName, bench.address, channels);
        Result r =
            Run({"read", family->shortName, bench.address, Lower(names[1]), "-C", option, "--sim"});
        ASSERT_EQ(r.status, 0) << family->shortName << ": " << r.err;
        EXPECT_EQ(Cells(r.out).at(0), header);
        if (family->failingChannel != nullptr &&
            family->failingChannel->address == std::string(bench.address)) {
            continue;  // --all leaves out the channel that fails: its own test
        }
        r = Run({"read", family->shortName, bench.address, "--all", "--sim"});
        ASSERT_EQ(r.status, 0) << family->shortName << ": " << r.err;
        EXPECT_EQ(Cells(r.out).at(0), CsvHeader(family->shortName, bench.address, names));
    }
}

size_t PointsAt(const FamilyProfile& family, const std::string& address) {
    for (const ztest::BenchInstrument& bench : family.bench) {
        if (bench.address == address) {
            return static_cast<size_t>(bench.points);
        }
    }
    return 0;
}

// Every sample of the columns read, and none of the failed one (-1: empty).
void ExpectReadAndEmpty(const std::vector<std::vector<long>>& columns, size_t failed, size_t rows) {
    for (size_t c = 0; c < columns.size(); ++c) {
        ASSERT_EQ(columns[c].size(), rows) << c;
        for (size_t i = 0; i < rows; ++i) {
            if (c == failed) {
                ASSERT_EQ(columns[c][i], -1) << c << " " << i;
            } else {
                ASSERT_GE(columns[c][i], 0) << c << " " << i;
            }
        }
    }
}

TEST_F(ZvdsTool, AFailedChannelIsNamedAndWhatWasReadIsKept) {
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
        const std::string svg = dir_ + "/out.svg";
        arguments.insert(arguments.end(), {"--sim", "-o", csv, "--count", "3", "--svg", svg});
        const size_t points = PointsAt(*family, failing->address);

        // Without --keep-going the run stops after the capture that failed,
        // which is kept with the channels that were read.
        Result r = Run(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("reading " + std::string(failing->channel) +
                             " (capture 1): " + failing->text),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("stopped after capture 1"), std::string::npos) << r.err;
        ExpectReadAndEmpty(Columns(ReadFile(csv)), 1, points);
        // The plot says why the channel has no trace.
        EXPECT_NE(ReadFile(svg).find(">" + std::string(failing->channel) +
                                     "  not read: " + failing->text),
                  std::string::npos)
            << ReadFile(svg);

        // With it, every capture is taken.
        arguments.push_back("--keep-going");
        r = Run(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("reading " + std::string(failing->channel) + " (capture 3)"),
                  std::string::npos)
            << r.err;
        ExpectReadAndEmpty(Columns(ReadFile(csv)), 1, 3 * points);
    }
    EXPECT_GT(checked, 0u) << "no bench instrument lists a channel it cannot deliver";
}

TEST_F(ZvdsTool, AllLeavesOutTheChannelsWithoutAWaveform) {
    size_t checked = 0;
    for (const FamilyProfile* family : ztest::Profiles()) {
        const ztest::FailingChannel* failing = family->failingChannel;
        if (failing == nullptr) {
            continue;
        }
        ++checked;
        const std::string csv = dir_ + "/all.csv";
        const Result r =
            Run({"read", family->shortName, failing->address, "--all", "--sim", "-o", csv});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("--all leaves out " + std::string(failing->channel) + ": " +
                             family->shortName + " says \"" + failing->text),
                  std::string::npos)
            << r.err;
        const auto header = Cells(ReadFile(csv)).at(0);
        for (const std::string& good : failing->goodChannels) {
            EXPECT_NE(std::find(header.begin(), header.end(), good), header.end()) << good;
        }
        EXPECT_EQ(std::find(header.begin(), header.end(), failing->channel), header.end());
        const auto columns = Columns(ReadFile(csv));
        const std::vector<std::string> kept(header.begin() + 3,
                                            header.begin() + 3 + columns.size());
        ASSERT_EQ(header, CsvHeader(family->shortName, failing->address, kept));
        ExpectReadAndEmpty(columns, columns.size(), PointsAt(*family, failing->address));
    }
    EXPECT_GT(checked, 0u) << "no bench instrument lists a channel it cannot deliver";

    // No channel with a waveform: nothing to keep, and a failure.
    const std::string csv = dir_ + "/none.csv";
    const Result r =
        Run({"read", DSO_TEST_PATH, FirstBench().address, "--all", "--sim", "-o", csv});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no channel of " + std::string(FirstBench().address) + " gave a waveform"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(Cells(ReadFile(csv)).empty());
}

}  // namespace
