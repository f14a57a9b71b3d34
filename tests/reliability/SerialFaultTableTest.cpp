// Every write, read, input flush and read setting of a serial dialogue (open,
// channel list, waveform read) failed in turn, for each plug-in on a
// simulated serial port with each line end its instruments send. The good
// dialogue is recorded first; the table of faults is made from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "FamilyProfile.h"
#include "Messages.h"
#include "SimFixture.h"

namespace {

using zsim::Call;
using zsim::CallRecord;
using zsim::FaultKind;
using zsim::Terminator;
using ztest::FamilyProfile;

constexpr const char* kPort = "ASRL3";
constexpr const char* kAddress = "COM3";
using ztest::kGuard;
using ztest::kUnsetHandle;
constexpr int32_t kNotReached = -1;

struct Param {
    const FamilyProfile* family;
    Terminator terminator;
};

const char* LineEndName(Terminator t) {
    switch (t) {
        case Terminator::Lf:
            return "Lf";
        case Terminator::CrLf:
            return "CrLf";
        case Terminator::None:
            return "None";
    }
    return "?";
}

void PrintTo(const Param& p, std::ostream* os) {
    *os << p.family->Name() << " on a serial line, " << zsim::TerminatorName(p.terminator);
}

std::vector<Param> AllParams() {
    std::vector<Param> params;
    for (const FamilyProfile* family : ztest::Profiles()) {
        for (Terminator t : {Terminator::Lf, Terminator::CrLf, Terminator::None}) {
            params.push_back({family, t});
        }
    }
    return params;
}

// The three exports of one dialogue, in order, and what came of each.
enum Export { kOpen, kEnumerate, kRead, kSteps };
const char* const kStepNames[kSteps] = {"ZVDS_Open", "ZVDS_EnumValidChannels", "ZVDS_ReadWaveform"};

struct Dialogue {
    int32_t result[kSteps] = {kNotReached, kNotReached, kNotReached};
    size_t startsAt[kSteps] = {0, 0, 0};  // where each export's calls begin in the transcript
    int32_t handle = kUnsetHandle;
    std::vector<zhost::ChannelInfo> channels;
    std::vector<uint16_t> buffer;
    ViAttrState endInBefore = 0;  // END_IN as the waveform read found it
    std::vector<CallRecord> transcript;
};

bool EndIn(int32_t handle, ViAttrState& value) {
    return zsim::SessionAttribute(static_cast<ViSession>(handle), VI_ATTR_ASRL_END_IN, value);
}

// One fault of the table and what the dialogue must make of it.
struct FaultCase {
    zsim::Fault fault;
    const char* what;
    int32_t expected;           // the failing export's result: 0, or the message number
    bool putsEndInBack = true;  // false: the failing call is the one that puts it back
    bool handedOut = true;      // Open: the host gets the handle
};

// A call of the good dialogue that faults are made for.
struct Step {
    size_t at;  // its place in the good dialogue's transcript
    const CallRecord& record;
    Export within;            // the export it belongs to
    bool binary;              // a read of a block (END_IN off)
    std::string lastCommand;  // the last command written before it
    std::string sending;      // a write's or its input flush's command
};

class SerialFaultTableTest : public ::testing::TestWithParam<Param> {
protected:
    const FamilyProfile& F() const { return *GetParam().family; }
    zhost::PluginLibrary& P() const { return ztest::FamilyPlugin(F()); }

    void SetUp() override {
        // The plug-in's resource manager, and what it remembers of the model,
        // are set by one good open first, so that every recording starts alike.
        Place();
        int32_t handle = 0;
        ASSERT_EQ(P().Open(kAddress, &handle), 0);
        P().Close(handle);
    }
    void TearDown() override { zsim::Reset(); }

    void Place() {
        zsim::Reset();
        zsim::AddSerialInstrument(kPort, F().make(false).instrument, GetParam().terminator);
    }

    int32_t ReadWaveform(int32_t handle, std::vector<uint16_t>& buffer) {
        buffer.assign(static_cast<size_t>(F().points) + kGuard, ztest::kUntouched);
        return P().ReadWaveform(handle, F().channel, buffer.data(), 0);
    }

    // "dso_x, line end LF: ZVDS_Open: viRead #1 0x00000000 (reply to "*IDN?") times out".
    std::string Label(const Step& step, const FaultCase& c) const;

    // Everything a fault's dialogue must show: each export's result, nothing
    // sent after a failure, the host's buffer as it must be, END_IN put back,
    // the handle and session, and a next whole read that is good and meets
    // no time-out.
    void CheckOutcome(const FaultCase& c, const Step& step, const Dialogue& run,
                      const Dialogue& good);

    // The dialogue on a fresh instrument with `fault` armed before it (none
    // when null); it stops at the first export that fails.
    Dialogue Replay(const zsim::Fault* fault) {
        Place();
        if (fault != nullptr) {
            zsim::ArmFault(*fault);
        }
        Dialogue run;
        run.result[kOpen] = P().Open(kAddress, &run.handle);
        if (run.result[kOpen] == 0) {
            run.startsAt[kEnumerate] = zsim::Transcript().size();
            run.result[kEnumerate] = P().Enumerate(run.handle, run.channels);
        }
        if (run.result[kEnumerate] == 0) {
            EndIn(run.handle, run.endInBefore);
            run.startsAt[kRead] = zsim::Transcript().size();
            run.result[kRead] = ReadWaveform(run.handle, run.buffer);
        }
        run.transcript = zsim::Transcript();
        zsim::ClearFaults();
        return run;
    }
};

// The faults at one step of the good dialogue, each with the result it must
// give; `nth` counts the calls of each kind. False (with `why`) when the
// family's profile has no rule for the step.
bool CasesAt(const Step& step, const FamilyProfile& family, std::map<Call, int>& calls,
             std::map<ViAttr, int>& settings, std::vector<FaultCase>& table, std::string& why) {
    zsim::Fault fault;
    fault.call = step.record.call;
    switch (step.record.call) {
        case Call::Write:
            fault.nth = ++calls[step.record.call];
            fault.status = VI_ERROR_IO;
            table.push_back({fault, "fails with an I/O error", zvds::kMsgWriteFailed});
            return true;
        case Call::Flush:
            fault.nth = ++calls[step.record.call];
            fault.status = VI_ERROR_IO;
            // Passed over: it leaves stale bytes at worst, and a good
            // dialogue has none.
            table.push_back({fault, "fails with an I/O error", 0});
            return true;
        case Call::Read: {
            fault.nth = ++calls[step.record.call];
            fault.status = VI_ERROR_TMO;
            table.push_back({fault, "times out", zvds::kMsgReadFailed});
            fault.status = VI_ERROR_IO;
            table.push_back({fault, "fails with an I/O error", zvds::kMsgReadFailed});
            const ztest::TextRule* rule = step.binary ? nullptr : family.RuleFor(step.lastCommand);
            if (!step.binary && rule == nullptr) {
                why = "no rule for a damaged reply to \"" + step.lastCommand + "\"";
                return false;
            }
            zsim::Fault empty = fault;
            empty.kind = FaultKind::Empty;
            // A read of a block that says success without a byte is a failed read.
            table.push_back({empty, "comes back empty",
                             step.binary ? zvds::kMsgReadFailed : rule->emptyResult});
            if (step.record.data.size() > 1) {
                // The rest, its line end too, never arrives: the read times out.
                zsim::Fault cut = fault;
                cut.kind = FaultKind::Short;
                cut.keep = step.record.data.size() / 2;
                table.push_back({cut, "is cut to half", zvds::kMsgReadFailed});
            }
            return true;
        }
        case Call::SetAttribute: {
            const ViAttr attribute = step.record.attribute;
            fault.nth = ++settings[attribute];
            fault.attribute = attribute;
            fault.status = VI_ERROR_NSUP_ATTR_STATE;
            if (attribute == VI_ATTR_ASRL_END_IN && step.record.value != VI_ASRL_END_NONE) {
                // Putting END_IN back: the session is not as the next reply needs it.
                table.push_back({fault, "is refused", zvds::kMsgReadFailed, false});
            } else if (attribute == VI_ATTR_TERMCHAR_EN && step.record.value == VI_TRUE) {
                table.push_back({fault, "is refused", zvds::kMsgReadFailed});
            } else if (attribute == VI_ATTR_ASRL_END_IN || attribute == VI_ATTR_TERMCHAR_EN ||
                       attribute == VI_ATTR_TMO_VALUE) {
                // Passed over: a block read by count goes on past each line
                // feed until it is whole; the session keeps the library's
                // time-out.
                table.push_back({fault, "is refused", 0});
            }
            return true;
        }
        default:
            return true;
    }
}

TEST_P(SerialFaultTableTest, EveryCallFailsInTurn) {
    const Dialogue good = Replay(nullptr);
    for (int s = 0; s < kSteps; ++s) {
        ASSERT_EQ(good.result[s], 0) << "the good " << kStepNames[s] << " failed";
    }
    ASSERT_EQ(zsim::TimeoutCount(), 0) << "a time-out in the good dialogue";
    for (size_t i = static_cast<size_t>(F().points); i < good.buffer.size(); ++i) {
        ASSERT_EQ(good.buffer[i], ztest::kUntouched) << "sample " << i << " beyond the point count";
    }
    P().Close(good.handle);

    int cases = 0;
    std::map<Call, int> calls;
    std::map<ViAttr, int> settings;  // a setting's fault counts that attribute's calls
    std::string lastCommand;
    bool inBinaryRead = false;  // between END_IN off and its putting back
    for (size_t at = 0; at < good.transcript.size(); ++at) {
        const CallRecord& record = good.transcript[at];
        const Export within = at >= good.startsAt[kRead]        ? kRead
                              : at >= good.startsAt[kEnumerate] ? kEnumerate
                                                                : kOpen;
        if (record.call == Call::Write) {
            lastCommand = zsim::Instrument::CommandText(record.data);
        }
        // The command a write or its input flush is for (a flush comes first).
        const bool sends = record.call == Call::Write || record.call == Call::Flush;
        std::string sending;
        for (size_t i = at; sends && i < good.transcript.size() && sending.empty(); ++i) {
            if (good.transcript[i].call == Call::Write) {
                sending = zsim::Instrument::CommandText(good.transcript[i].data);
            }
        }
        const Step step{at,          record, within, record.call == Call::Read && inBinaryRead,
                        lastCommand, sending};
        if (record.call == Call::SetAttribute && record.attribute == VI_ATTR_ASRL_END_IN) {
            inBinaryRead = record.value == VI_ASRL_END_NONE;
        }
        std::vector<FaultCase> table;
        std::string why;
        if (!CasesAt(step, F(), calls, settings, table, why)) {
            ADD_FAILURE() << F().Name() << ": " << why;
            continue;
        }
        for (const FaultCase& c : table) {
            SCOPED_TRACE(Label(step, c));
            ++cases;
            CheckOutcome(c, step, Replay(&c.fault), good);
        }
    }

    printf("[ table    ] %s, line end %s: %d writes, %d flushes, %d reads, %d cases\n", F().Name(),
           zsim::TerminatorName(GetParam().terminator), calls[Call::Write], calls[Call::Flush],
           calls[Call::Read], cases);
    EXPECT_GT(settings[VI_ATTR_ASRL_END_IN], 0) << "no binary read";
}

std::string SerialFaultTableTest::Label(const Step& step, const FaultCase& c) const {
    const bool sends = step.record.call == Call::Write || step.record.call == Call::Flush;
    char label[512];
    snprintf(label, sizeof label, "%s, line end %s: %s: %s #%d 0x%08X (%s \"%s\") %s", F().Name(),
             zsim::TerminatorName(GetParam().terminator), kStepNames[step.within],
             zsim::CallName(step.record.call), c.fault.nth, c.fault.attribute,
             sends         ? "sending"
             : step.binary ? "binary reply to"
                           : "reply to",
             (sends ? step.sending : step.lastCommand).c_str(), c.what);
    return label;
}

void SerialFaultTableTest::CheckOutcome(const FaultCase& c, const Step& step, const Dialogue& run,
                                        const Dialogue& good) {
    const bool failed = c.expected != 0;
    for (int s = 0; s < kSteps; ++s) {
        const int32_t expected = s < step.within    ? 0
                                 : s == step.within ? c.expected
                                 : failed           ? kNotReached
                                                    : 0;
        EXPECT_EQ(run.result[s], expected) << kStepNames[s];
    }
    if (failed) {
        // Nothing is sent after the failing step, nor tried again.
        EXPECT_EQ(ztest::WrittenTexts(run.transcript),
                  ztest::WrittenTexts(good.transcript, step.at + 1));
    }
    if (run.result[kRead] != kNotReached) {
        const bool lateWrite = failed && F().pauseOff && step.sending == F().pauseOff;
        if (!failed || lateWrite) {
            // Filled before the pause is lifted: the samples are the good ones.
            EXPECT_EQ(run.buffer, good.buffer);
        } else {
            EXPECT_EQ(run.buffer, std::vector<uint16_t>(run.buffer.size(), ztest::kUntouched))
                << "the host buffer was touched";
        }
        ViAttrState endIn = 0;
        ASSERT_TRUE(EndIn(run.handle, endIn));
        if (c.putsEndInBack) {
            EXPECT_EQ(endIn, run.endInBefore) << "END_IN not put back";
        }
    }

    // The next whole read works: nothing stale waits in the port. After a
    // failed open the host closes the handle and opens again.
    int32_t handle = run.handle;
    if (!c.handedOut) {
        EXPECT_EQ(run.handle, kUnsetHandle) << "a handle the host must not use";
        EXPECT_EQ(zsim::OpenInstrumentSessions(), 0) << "a session left open";
    }
    if (run.result[kOpen] != 0) {
        if (c.handedOut) {
            P().Close(run.handle);
            EXPECT_EQ(zsim::OpenInstrumentSessions(), 0) << "a session left open";
        }
        ASSERT_EQ(P().Open(kAddress, &handle), 0) << "the next open failed";
    }
    ASSERT_TRUE(zsim::IsOpen(static_cast<ViSession>(handle))) << "session closed";
    ViAttrState endInBefore = 0;
    ASSERT_TRUE(EndIn(handle, endInBefore));
    const int timeouts = zsim::TimeoutCount();
    std::vector<uint16_t> next;
    EXPECT_EQ(ReadWaveform(handle, next), 0) << "the next read failed";
    EXPECT_EQ(next, good.buffer);
    EXPECT_EQ(zsim::TimeoutCount(), timeouts) << "the next read met a time-out";
    ViAttrState endIn = 0;
    ASSERT_TRUE(EndIn(handle, endIn));
    EXPECT_EQ(endIn, endInBefore) << "END_IN not put back after the next read";
    P().Close(handle);
}

INSTANTIATE_TEST_SUITE_P(Plugins, SerialFaultTableTest, ::testing::ValuesIn(AllParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.family->Name()) + "_" +
                                    LineEndName(info.param.terminator);
                         });

}  // namespace
