// What the tests that work over every family need to know of one family. Each
// family's own test folder gives its profile (a Profile.cpp there registers it
// with ZTEST_FAMILY_PROFILE); the cross-family tests link every family's
// profile in and take them in the order of the generated family list.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PluginLibrary.h"
#include "ZvdsFamilies.h"

namespace zsim {
class Instrument;
}

// The simulator's models, where a program has the simulator: a program
// without any VISA library (ZTEST_NO_SIM) gets null instead.
#if defined(ZTEST_NO_SIM)
#define ZTEST_WITH_SIM(...) nullptr
#else
#define ZTEST_WITH_SIM(...) __VA_ARGS__
#endif

namespace ztest {

// What the plug-in makes of a damaged text reply to one command.
struct TextRule {
    std::string command;
    int32_t emptyResult;  // the result when the reply is empty
    int32_t shortResult;  // the result when only the first half arrives
    // The reply was what told the plug-in that the instrument was paused:
    // damaged, the plug-in takes it for running and lifts the pause.
    bool tellsPause;
};

// A good simulated instrument, and its pause state where it has one.
struct GoodInstrument {
    std::shared_ptr<zsim::Instrument> instrument;
    std::function<bool()> paused;  // empty: the family has no pause state
};

// A model's instrument as it starts, for a profile's makers (instantiated
// where the model's header is included).
template <class Model>
std::shared_ptr<zsim::Instrument> MakeInstrument() {
    return std::make_shared<Model>();
}

// A good instrument of a model that has a pause state, paused or running.
template <class Model>
GoodInstrument MakePausable(bool paused) {
    auto scope = std::make_shared<Model>();
    scope->SetPaused(paused);
    return GoodInstrument{scope, [scope] { return scope->Paused(); }};
}

// Seeds from this one make records of nothing but the bytes a link to a GPIB
// adapter must carry as data: CR, LF, ESC, "+" and the adapter's end byte
// (4), each also with its top bit flipped (a rig may send a code so).
constexpr int kAwkwardSeed = 1 << 20;

// A code of its own for every seed, channel and point, for a rig's records.
inline uint8_t RigCode(int seed, size_t channel, size_t i) {
    if (seed >= kAwkwardSeed) {
        static const uint8_t kAwkward[] = {10, 13, 27, 43, 4, 0x8A, 0x8D, 0x9B, 0xAB, 0x84};
        return kAwkward[(i + channel + static_cast<size_t>(seed)) % sizeof kAwkward];
    }
    return static_cast<uint8_t>(i * 7 + channel * 13 + static_cast<size_t>(seed) * 29);
}

// An instrument whose channels hold codes of their own, made from a seed, and
// what reading each channel must give.
struct Rig {
    std::shared_ptr<zsim::Instrument> instrument;
    std::vector<std::string> channels;                     // as enumerated
    std::map<std::string, std::vector<uint16_t>> samples;  // per channel read
    int32_t points = 1024;
    std::function<bool()> paused;  // empty: it is not paused for a transfer
};

// A rig's records for a model of one-byte points, which the plug-in delivers
// as 16 steps per code (instantiated where the model's header is included).
template <class Model>
void FillByteRecords(Model& scope, Rig& rig, int seed) {
    for (size_t c = 0; c < rig.channels.size(); ++c) {
        std::vector<int32_t> record(Model::kPoints);
        std::vector<uint16_t> expected(record.size());
        for (size_t i = 0; i < record.size(); ++i) {
            record[i] = RigCode(seed, c, i);
            expected[i] = static_cast<uint16_t>(16 * record[i]);
        }
        scope.SetRecord(rig.channels[c], record);
        rig.samples[rig.channels[c]] = expected;
    }
}

// The model alone behind a serial line: the commands that make it send its
// waveform block, and the block's size with its header (0: not fixed).
struct SerialBlock {
    std::shared_ptr<zsim::Instrument> (*make)();
    const char* request;
    size_t size;
};

// A plug-in that keeps the model it identified last for the whole process
// (its channel list needs no session): the list's length before any open, and
// a second instrument of another model with the length of both lists.
struct RememberedModel {
    size_t freshChannels;
    const char* otherResource;
    const char* otherAddress;
    std::shared_ptr<zsim::Instrument> (*makeOther)();
    size_t channels;       // of the good instrument
    size_t otherChannels;  // of the other one
};

// One instrument of the simulated demonstration bench (sim/DemoBench.h).
struct BenchInstrument {
    const char* address;   // as the host passes it
    const char* resource;  // as the resource search gives it
    std::vector<std::string> channels;
    int32_t points;
    // What the plug-in asks to identify it, and the start of the reply.
    const char* identifyQuery;
    const char* identifyReply;
};

// A read of the bench whose samples follow from the bench's signal: `group`
// codes of `levels` steps, out of `rawPoints` per record, make one sample of
// `multiplier` x their sum.
struct BenchSamples {
    const char* address;
    const char* channel;
    size_t rawPoints;
    uint32_t levels;
    size_t group;
    long multiplier;
};

// A channel the bench instrument lists but cannot deliver, and the text.
struct FailingChannel {
    const char* address;
    std::vector<std::string> goodChannels;  // read before and after it
    const char* channel;
    const char* text;
};

// The tool run with the family's plug-in: the command, then what follows the
// plug-in's short name; the exit status and a text in standard error.
struct ToolCase {
    std::vector<std::string> arguments;
    int status;
    const char* text;

    // The arguments as the tool takes them, with the short name put in.
    std::vector<std::string> With(const char* shortName) const {
        std::vector<std::string> all = {arguments.at(0), shortName};
        all.insert(all.end(), arguments.begin() + 1, arguments.end());
        return all;
    }
};

// A family that tells its volts and time scale, read on its bench instruments:
// a channel that holds a signal, and how the plug-in's samples stand for the
// record's points (sample k is the mean of `group` points, `sparsing` apart,
// from point k x group x sparsing), with the instrument's codes a division
// (one code's step is volts per division / codesPerDivision).
struct ScaledRead {
    const char* channel;
    size_t group;
    size_t sparsing;
    double codesPerDivision;
};

// A binary block traced by --trace: the query and the count the read asks for.
struct TracedBlock {
    const char* address;
    const char* channel;
    const char* query;
    const char* readCount;
};

struct FamilyProfile {
    const char* shortName;  // as in the generated family list

    // A good instrument alone on the bus.
    const char* address;   // as the host passes it
    const char* resource;  // where the instrument answers
    const char* channel;
    int32_t points;
    GoodInstrument (*make)(bool paused);
    const char* pauseOn;   // the command that pauses, or null
    const char* pauseOff;  // the command that lifts the pause, or null
    std::vector<TextRule> textRules;
    // The channel list comes from the instrument, and needs a session.
    bool channelsFromInstrument;
    // A read of a channel the instrument does not know.
    int32_t unknownChannelResult;

    // The command whose reply is the waveform block.
    const char* blockQuery;
    SerialBlock serialBlock;
    Rig (*makeRig)(int seed);
    const RememberedModel* rememberedModel;  // null: none

    // The tool against the demonstration bench.
    std::vector<BenchInstrument> bench;
    std::vector<BenchSamples> benchSamples;
    std::vector<std::string> plotCodeTicks;  // up the side, bottom to top; empty: not checked
    const FailingChannel* failingChannel;    // null: none
    // Reads of channels the first bench instrument does not offer: exit
    // status 2 with the text, nothing on standard output.
    std::vector<ToolCase> refusedChannels;
    std::vector<ToolCase> toolCases;
    const TracedBlock* tracedBlock;  // null: not checked
    const ScaledRead* scaledRead;    // null: the family tells no scale

    bool HasPause() const { return pauseOn != nullptr; }
    const TextRule* RuleFor(const std::string& command) const;
    // The family in the generated list.
    const zvds_families::Family& Family() const;
    // The plug-in's target, "dso_<short name>".
    const char* Name() const { return Family().target; }
    // The plug-in's file as this program loads it.
    const char* Path() const;
};

// Called by ZTEST_FAMILY_PROFILE.
struct ProfileRegistration {
    explicit ProfileRegistration(const FamilyProfile& profile);
};

// The registered profiles in the order of the generated family list.
const std::vector<const FamilyProfile*>& Profiles();
// The profile of a short name; null when none is registered.
const FamilyProfile* FindProfile(const std::string& shortName);

// The profiles of the families that tell their scale (a scaledRead).
std::vector<const FamilyProfile*> ScaledProfiles();

// A family for what does not depend on the family: the first of the list.
inline const FamilyProfile& AnyFamily() {
    return *Profiles().at(0);
}
// The first bench instrument of a family of the list.
inline const BenchInstrument& FirstBench(size_t family = 0) {
    return Profiles().at(family)->bench.at(0);
}

// A test's name for the profile it is given: its plug-in's target.
inline std::string ProfileParamName(const ::testing::TestParamInfo<const FamilyProfile*>& info) {
    return info.param->Name();
}

// The path of a family's plug-in as this program loads it (generated for each
// program that links the profiles); null for another name.
const char* FamilyPluginPath(const std::string& shortName);

// The plug-in of a family, loaded once for the process.
zhost::PluginLibrary& FamilyPlugin(const FamilyProfile& profile);

}  // namespace ztest

// Registers the profile a function gives.
#define ZTEST_FAMILY_PROFILE(makeProfile) \
    static const ::ztest::ProfileRegistration ztest_profile_registration(makeProfile())
