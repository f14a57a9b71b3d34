// Every write, read, setting and close of a good run, failed in turn. For
// each plug-in and export the good run is recorded from the simulator's
// transcript; the table of faults is made from that recording, so it follows
// the dialogue as it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "FamilyProfile.h"
#include "GpibFaultCases.h"
#include "SimFixture.h"

namespace {

using zsim::Call;
using zsim::CallRecord;
using ztest::Export;
using ztest::ExportName;
using ztest::FamilyProfile;
using ztest::FaultCase;
using ztest::Step;

using ztest::kGuard;
using ztest::kUnsetHandle;

// One call of an export on a fresh instrument, and what came of it.
struct Outcome {
    int32_t result = -1;
    int32_t handle = kUnsetHandle;
    std::vector<CallRecord> transcript;
    std::vector<zhost::ChannelInfo> channels;
    std::vector<uint16_t> buffer;
    ztest::GoodInstrument bench;
};

struct Param {
    const FamilyProfile* family;
    Export exported;
    bool paused;  // the instrument is paused before the call
};

void PrintTo(const Param& p, std::ostream* os) {
    *os << p.family->Name() << " " << ExportName(p.exported) << (p.paused ? " paused" : "");
}

std::string ParamName(const ::testing::TestParamInfo<Param>& info) {
    std::string name = std::string(info.param.family->Name()) + "_" +
                       (ExportName(info.param.exported) + 5) + (info.param.paused ? "_Paused" : "");
    return name;
}

std::vector<Param> AllParams() {
    std::vector<Param> params;
    for (const FamilyProfile* family : ztest::Profiles()) {
        for (Export e :
             {Export::Open, Export::EnumValidChannels, Export::ReadWaveform, Export::Close}) {
            params.push_back({family, e, false});
            if (family->HasPause()) {
                params.push_back({family, e, true});
            }
        }
    }
    return params;
}

std::string CommandText(const std::string& message) {
    return zsim::Instrument::CommandText(message);
}

class FaultTableTest : public ::testing::TestWithParam<Param> {
protected:
    const FamilyProfile& F() const { return *GetParam().family; }
    zhost::PluginLibrary& P() const { return ztest::FamilyPlugin(F()); }

    void SetUp() override {
        zsim::Reset();
        // The plug-in's resource manager, and what it remembers of the model,
        // are set by one good open first, so that every recording starts alike.
        Place();
        int32_t handle = 0;
        ASSERT_EQ(P().Open(F().address, &handle), 0);
        P().Close(handle);
    }
    void TearDown() override { zsim::Reset(); }

    // A fresh instrument in its starting state, and nothing recorded.
    ztest::GoodInstrument Place() {
        zsim::Reset();
        ztest::GoodInstrument bench = F().make(GetParam().paused);
        zsim::AddInstrument(F().resource, bench.instrument);
        return bench;
    }

    // Calls `e` on `handle` (Open fills the handle itself).
    void Invoke(Export e, Outcome& run) {
        switch (e) {
            case Export::Open:
                run.result = P().Open(F().address, &run.handle);
                break;
            case Export::EnumValidChannels:
                run.result = P().Enumerate(run.handle, run.channels);
                break;
            case Export::ReadWaveform:
                run.buffer.assign(static_cast<size_t>(F().points) + kGuard, ztest::kUntouched);
                run.result = P().ReadWaveform(run.handle, F().channel, run.buffer.data(), 0);
                break;
            case Export::Close:
                run.result = P().Close(run.handle);
                break;
        }
    }

    // One run of the export under test on a fresh instrument, with `fault`
    // armed just before it (none when null).
    Outcome Replay(const zsim::Fault* fault) {
        Outcome run;
        run.bench = Place();
        if (GetParam().exported != Export::Open) {
            EXPECT_EQ(P().Open(F().address, &run.handle), 0);
            zsim::ClearTranscript();
        }
        if (fault != nullptr) {
            zsim::ArmFault(*fault);
        }
        Invoke(GetParam().exported, run);
        run.transcript = zsim::Transcript();
        zsim::ClearFaults();
        return run;
    }

    // "dso_x ZVDS_ReadWaveform: viRead #2 (binary reply to "C1:WF?") times out".
    std::string Label(const Step& step, const char* what) const;

    // Everything a fault's run must show: the result, nothing sent after a
    // failure, the host's buffer and the instrument's pause as they must be,
    // the handle and session, the termination character on again, and a good
    // call on the same handle (a new one where the session is gone).
    void CheckOutcome(const FaultCase& c, const Step& step, const Outcome& run, const Outcome& good,
                      const Outcome& followUpGood, size_t pauseOnAt);

    // The good result of a follow-up export on a fresh instrument.
    Outcome GoodRun(Export e) {
        Outcome run;
        run.bench = Place();
        EXPECT_EQ(P().Open(F().address, &run.handle), 0);
        if (e != Export::Open) {
            Invoke(e, run);
        }
        P().Close(run.handle);
        return run;
    }
};

// What a good call on the same handle must give after the failure.
Export FollowUp(Export e) {
    return e == Export::ReadWaveform ? Export::ReadWaveform : Export::EnumValidChannels;
}

std::string FaultTableTest::Label(const Step& step, const char* what) const {
    char label[512];
    char setting[48] = "";
    if (step.record.call == Call::SetAttribute) {
        snprintf(setting, sizeof setting, " 0x%08X=%llu", step.record.attribute,
                 static_cast<unsigned long long>(step.record.value));
    }
    snprintf(label, sizeof label, "%s %s%s: %s%s #%d (%s \"%s\") %s", F().Name(),
             ExportName(GetParam().exported), GetParam().paused ? " on a paused instrument" : "",
             zsim::CallName(step.record.call), setting, step.nth,
             step.binary ? "binary reply to" : "after",
             ztest::Printable(step.record.call == Call::Write ? step.record.data : step.lastCommand)
                 .c_str(),
             what);
    return label;
}

void FaultTableTest::CheckOutcome(const FaultCase& c, const Step& step, const Outcome& run,
                                  const Outcome& good, const Outcome& followUpGood,
                                  size_t pauseOnAt) {
    const Param& param = GetParam();
    EXPECT_EQ(run.result, c.expected);
    const bool failed = c.expected != 0;
    if (failed) {
        // Nothing is sent after the failing step, nor tried again.
        EXPECT_EQ(ztest::WrittenTexts(run.transcript),
                  ztest::WrittenTexts(good.transcript, step.at + 1));
    }
    if (param.exported == Export::ReadWaveform) {
        const bool lateWrite = failed && step.record.call == Call::Write && F().pauseOff &&
                               CommandText(step.record.data) == F().pauseOff;
        if (!failed || lateWrite) {
            // Filled before the pause is lifted: the samples are the good ones.
            EXPECT_EQ(run.buffer, good.buffer);
        } else {
            EXPECT_EQ(run.buffer, std::vector<uint16_t>(run.buffer.size(), ztest::kUntouched))
                << "the host buffer was touched";
        }
    }
    if (run.bench.paused) {
        bool expected = param.paused;
        if (failed) {
            expected = param.paused || (pauseOnAt < good.transcript.size() && step.at > pauseOnAt);
        } else if (c.tellsPause) {
            expected = false;
        }
        EXPECT_EQ(run.bench.paused(), expected) << "pause state afterwards";
    }
    const bool reopen = !c.handedOut || param.exported == Export::Close;
    if (param.exported == Export::Open && c.handedOut) {
        EXPECT_NE(run.handle, kUnsetHandle) << "the handle was not handed out";
        EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(run.handle))) << "session closed";
    } else if (param.exported == Export::Open) {
        EXPECT_EQ(run.handle, kUnsetHandle) << "a handle the host must not use";
        EXPECT_EQ(zsim::OpenInstrumentSessions(), 0) << "a session left open";
    } else if (param.exported == Export::Close) {
        // One try; whatever the library made of it, the plug-in keeps nothing.
        EXPECT_EQ(ztest::Only(run.transcript, Call::Close).size(), 1u);
        if (!c.handedOut) {
            EXPECT_FALSE(zsim::IsOpen(static_cast<ViSession>(run.handle)));
        }
    } else {
        EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(run.handle))) << "session closed";
    }
    const bool turnedOff = step.record.call == Call::SetAttribute &&
                           step.record.attribute == VI_ATTR_TERMCHAR_EN &&
                           step.record.value == VI_FALSE;
    if (turnedOff || step.binary) {
        // Switched on again after the transfer all the same, and before a
        // failure of the binary read was raised.
        ViAttrState termChar = VI_FALSE;
        EXPECT_TRUE(zsim::SessionAttribute(static_cast<ViSession>(run.handle), VI_ATTR_TERMCHAR_EN,
                                           termChar));
        EXPECT_EQ(termChar, static_cast<ViAttrState>(VI_TRUE)) << "termination character";
    }

    // A good call on the same handle works (on a new one where the session
    // is gone).
    Outcome next;
    next.handle = run.handle;
    if (reopen) {
        EXPECT_EQ(P().Open(F().address, &next.handle), 0) << "the next open failed";
    }
    const Export followUp = FollowUp(param.exported);
    Invoke(followUp, next);
    EXPECT_EQ(next.result, 0) << "the next " << ExportName(followUp) << " failed";
    if (followUp == Export::ReadWaveform) {
        EXPECT_EQ(next.buffer, followUpGood.buffer);
    } else {
        EXPECT_EQ(next.channels, followUpGood.channels);
    }
    if (reopen) {
        P().Close(next.handle);
    }
    P().Close(run.handle);
}

TEST_P(FaultTableTest, EveryWriteAndReadFailsInTurn) {
    const Param& param = GetParam();
    const Outcome good = Replay(nullptr);
    ASSERT_EQ(good.result, 0) << "the good run failed";
    if (param.exported == Export::ReadWaveform) {
        for (size_t i = static_cast<size_t>(F().points); i < good.buffer.size(); ++i) {
            ASSERT_EQ(good.buffer[i], ztest::kUntouched)
                << "sample " << i << " beyond the point count";
        }
    }
    if (good.bench.paused) {
        ASSERT_EQ(good.bench.paused(), param.paused) << "a good run changed the pause state";
    }
    P().Close(good.handle);
    const Outcome followUpGood = GoodRun(FollowUp(param.exported));

    // Where the pause was set in the good run, if it was.
    size_t pauseOnAt = good.transcript.size();
    for (size_t i = 0; i < good.transcript.size(); ++i) {
        if (F().pauseOn && good.transcript[i].call == Call::Write &&
            CommandText(good.transcript[i].data) == F().pauseOn) {
            pauseOnAt = i;
        }
    }

    int cases = 0;
    std::map<Call, int> calls;
    std::map<ViAttr, int> settings;  // a setting's fault counts that attribute's calls
    std::string lastCommand;
    for (size_t at = 0; at < good.transcript.size(); ++at) {
        const CallRecord& record = good.transcript[at];
        if (record.call == Call::Write) {
            lastCommand = CommandText(record.data);
        }
        const bool counted = record.call == Call::Write || record.call == Call::Read ||
                             record.call == Call::Close || record.call == Call::SetAttribute;
        if (!counted) {
            continue;
        }
        const int nth =
            record.call == Call::SetAttribute ? ++settings[record.attribute] : ++calls[record.call];
        const bool binary = record.call == Call::Read && at > 0 &&
                            good.transcript[at - 1].call == Call::SetAttribute &&
                            good.transcript[at - 1].attribute == VI_ATTR_TERMCHAR_EN &&
                            good.transcript[at - 1].value == VI_FALSE;
        const Step step{at, record, nth, binary, lastCommand};
        std::vector<FaultCase> table;
        std::string why;
        if (!ztest::CasesAt(step, good.transcript, F(), param.exported, table, why)) {
            ADD_FAILURE() << F().Name() << " " << ExportName(param.exported) << ": " << why;
            continue;
        }
        for (const FaultCase& c : table) {
            SCOPED_TRACE(Label(step, c.what));
            ++cases;
            CheckOutcome(c, step, Replay(&c.fault), good, followUpGood, pauseOnAt);
        }
    }

    int sets = 0;
    for (const auto& entry : settings) {
        sets += entry.second;
    }
    printf("[ table    ] %s %s%s: %d writes, %d reads, %d settings, %d closes, %d cases\n",
           F().Name(), ExportName(param.exported), param.paused ? " (paused)" : "",
           calls[Call::Write], calls[Call::Read], sets, calls[Call::Close], cases);
    if (param.exported != Export::EnumValidChannels) {
        EXPECT_GT(cases, 0) << "the good run made no write or read";
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, FaultTableTest, ::testing::ValuesIn(AllParams()), ParamName);

}  // namespace
