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
#include "SimFixture.h"

namespace {

using zsim::Call;
using zsim::CallRecord;
using zsim::FaultKind;
using ztest::FamilyProfile;

constexpr uint16_t kSentinel = 0xBEEF;
constexpr size_t kGuard = 32;  // samples after the point count that stay as they were
constexpr int32_t kUnsetHandle = 0x5A5A5A5A;

enum class Export { Open, EnumValidChannels, ReadWaveform, Close };

const char* ExportName(Export e) {
    switch (e) {
        case Export::Open:
            return "ZVDS_Open";
        case Export::EnumValidChannels:
            return "ZVDS_EnumValidChannels";
        case Export::ReadWaveform:
            return "ZVDS_ReadWaveform";
        case Export::Close:
            return "ZVDS_Close";
    }
    return "?";
}

// One call of an export on a fresh instrument, and what came of it.
struct Outcome {
    int32_t result = -1;
    int32_t handle = kUnsetHandle;
    std::vector<CallRecord> transcript;
    std::vector<ztest::Channel> channels;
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

std::string Printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes.substr(0, 32)) {
        if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            out += '.';
        } else {
            out += c;
        }
    }
    return bytes.size() > 32 ? out + "..." : out;
}

std::string CommandText(const std::string& message) {
    return zsim::Instrument::CommandText(message);
}

// Whether the termination character is on before call `at`: as the last
// setting of it made it, else VISA's default (off).
bool TermCharOnBefore(const std::vector<CallRecord>& records, size_t at) {
    bool on = false;
    for (size_t i = 0; i < at; ++i) {
        if (records[i].call == Call::SetAttribute && records[i].attribute == VI_ATTR_TERMCHAR_EN &&
            records[i].status >= VI_SUCCESS) {
            on = records[i].value != VI_FALSE;
        }
    }
    return on;
}

// The bytes of the first read after `at`.
const std::string& NextRead(const std::vector<CallRecord>& records, size_t at) {
    static const std::string none;
    for (size_t i = at; i < records.size(); ++i) {
        if (records[i].call == Call::Read) {
            return records[i].data;
        }
    }
    return none;
}

std::vector<std::string> Writes(const std::vector<CallRecord>& records, size_t upTo) {
    std::vector<std::string> out;
    for (size_t i = 0; i < records.size() && i <= upTo; ++i) {
        if (records[i].call == Call::Write) {
            out.push_back(records[i].data);
        }
    }
    return out;
}

class FaultTableTest : public ::testing::TestWithParam<Param> {
protected:
    const FamilyProfile& F() const { return *GetParam().family; }
    ztest::Plugin& P() const { return ztest::FamilyPlugin(F()); }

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
                run.result = ztest::Enumerate(P(), run.handle, run.channels);
                break;
            case Export::ReadWaveform:
                run.buffer.assign(static_cast<size_t>(F().points) + kGuard, kSentinel);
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

TEST_P(FaultTableTest, EveryWriteAndReadFailsInTurn) {
    const Param& param = GetParam();
    const Outcome good = Replay(nullptr);
    ASSERT_EQ(good.result, 0) << "the good run failed";
    if (param.exported == Export::ReadWaveform) {
        for (size_t i = static_cast<size_t>(F().points); i < good.buffer.size(); ++i) {
            ASSERT_EQ(good.buffer[i], kSentinel) << "sample " << i << " beyond the point count";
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
    int writes = 0;
    int reads = 0;
    int closes = 0;
    std::map<ViAttr, int> settings;  // a setting's fault counts that attribute's calls
    std::string lastCommand;
    for (size_t at = 0; at < good.transcript.size(); ++at) {
        const CallRecord& step = good.transcript[at];
        if (step.call == Call::Write) {
            lastCommand = CommandText(step.data);
        }
        int nth = 0;
        switch (step.call) {
            case Call::Write:
                nth = ++writes;
                break;
            case Call::Read:
                nth = ++reads;
                break;
            case Call::SetAttribute:
                nth = ++settings[step.attribute];
                break;
            case Call::Close:
                nth = ++closes;
                break;
            default:
                break;
        }
        if (nth == 0) {
            continue;
        }
        // A binary read is the one made with the termination character off.
        const bool binary = step.call == Call::Read && at > 0 &&
                            good.transcript[at - 1].call == Call::SetAttribute &&
                            good.transcript[at - 1].attribute == VI_ATTR_TERMCHAR_EN &&
                            good.transcript[at - 1].value == VI_FALSE;

        struct Case {
            zsim::Fault fault;
            const char* what;
            int32_t expected;
            bool tellsPause;  // a damaged reply that made the plug-in lift the pause
            // Open: the host gets the handle. Else: the session is gone
            // afterwards and the next call needs a new open.
            bool handedOut = true;
        };
        std::vector<Case> table;
        zsim::Fault fault;
        fault.call = step.call;
        fault.nth = nth;
        if (step.call == Call::Write) {
            fault.status = VI_ERROR_IO;
            table.push_back({fault, "fails with an I/O error", 1230, false});
        } else if (step.call == Call::SetAttribute) {
            fault.attribute = step.attribute;
            fault.status = VI_ERROR_NSUP_ATTR_STATE;
            Case refused{fault, "is refused", 0, false};
            if (step.attribute == VI_ATTR_TMO_VALUE && param.exported == Export::Open) {
                // Passed over: the session keeps the library's time-out.
            } else if (step.attribute == VI_ATTR_TERMCHAR_EN && step.value == VI_TRUE) {
                refused.expected = 1231;  // switching it on again after a binary read
            } else if (step.attribute == VI_ATTR_TERMCHAR_EN) {
                // Passed over: the session keeps its setting. Off (VISA's
                // default, before any binary read), the block comes whole;
                // on, the read ends at the block's first line feed, if one
                // comes before its end, and the short block is refused.
                const std::string& block = NextRead(good.transcript, at);
                const size_t lineFeed = block.find('\n');
                refused.expected = TermCharOnBefore(good.transcript, at) &&
                                           lineFeed != std::string::npos &&
                                           lineFeed + 1 < block.size()
                                       ? 1236
                                       : 0;
            } else if (param.exported == Export::Close) {
                refused.handedOut = false;  // closed all the same
            } else {
                ADD_FAILURE() << F().Name() << " " << ExportName(param.exported)
                              << ": no rule for a refused setting of " << step.attribute;
                continue;
            }
            table.push_back(refused);
        } else if (step.call == Call::Close) {
            fault.status = VI_ERROR_CLOSING_FAILED;
            table.push_back({fault, "fails", 0, false});  // the library may keep the session
        } else {
            fault.status = VI_ERROR_TMO;
            table.push_back({fault, "times out", 1231, false});
            const ztest::TextRule* rule = binary ? nullptr : F().RuleFor(lastCommand);
            if (!binary && rule == nullptr) {
                ADD_FAILURE() << F().Name() << " " << ExportName(param.exported)
                              << ": no rule for a damaged reply to \"" << lastCommand << "\"";
                continue;
            }
            zsim::Fault empty = fault;
            empty.kind = FaultKind::Empty;
            table.push_back({empty, "comes back empty", binary ? 1236 : rule->emptyResult,
                             !binary && rule->tellsPause});
            zsim::Fault cut = fault;
            cut.kind = FaultKind::Short;
            cut.keep = step.data.size() / 2;
            table.push_back({cut, "comes back cut to half", binary ? 1236 : rule->shortResult,
                             !binary && rule->tellsPause});
        }

        for (const Case& c : table) {
            char label[512];
            char setting[48] = "";
            if (step.call == Call::SetAttribute) {
                snprintf(setting, sizeof setting, " 0x%08X=%llu", step.attribute,
                         static_cast<unsigned long long>(step.value));
            }
            snprintf(label, sizeof label, "%s %s%s: %s%s #%d (%s \"%s\") %s", F().Name(),
                     ExportName(param.exported), param.paused ? " on a paused instrument" : "",
                     zsim::CallName(step.call), setting, nth, binary ? "binary reply to" : "after",
                     Printable(step.call == Call::Write ? step.data : lastCommand).c_str(), c.what);
            SCOPED_TRACE(label);
            ++cases;
            const Outcome run = Replay(&c.fault);

            EXPECT_EQ(run.result, c.expected);
            const bool failed = c.expected != 0;
            if (failed) {
                // Nothing is sent after the failing step.
                EXPECT_EQ(Writes(run.transcript, run.transcript.size()),
                          Writes(good.transcript, at));
            }
            if (param.exported == Export::ReadWaveform) {
                const bool lateWrite = failed && step.call == Call::Write && F().pauseOff &&
                                       CommandText(step.data) == F().pauseOff;
                if (!failed || lateWrite) {
                    // Filled before the pause is lifted: the samples are the good ones.
                    EXPECT_EQ(run.buffer, good.buffer);
                } else {
                    EXPECT_EQ(run.buffer, std::vector<uint16_t>(run.buffer.size(), kSentinel))
                        << "the host buffer was touched";
                }
            }
            if (run.bench.paused) {
                bool expected = param.paused;
                if (failed) {
                    expected =
                        param.paused || (pauseOnAt < good.transcript.size() && at > pauseOnAt);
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
            if (step.call == Call::SetAttribute && step.attribute == VI_ATTR_TERMCHAR_EN &&
                step.value == VI_FALSE) {
                // Switched on again after the transfer all the same.
                ViAttrState termChar = VI_FALSE;
                EXPECT_TRUE(zsim::SessionAttribute(static_cast<ViSession>(run.handle),
                                                   VI_ATTR_TERMCHAR_EN, termChar));
                EXPECT_EQ(termChar, static_cast<ViAttrState>(VI_TRUE)) << "termination character";
            }
            if (binary) {
                // Switched back on before the failure was raised.
                ViAttrState termChar = VI_FALSE;
                EXPECT_TRUE(zsim::SessionAttribute(static_cast<ViSession>(run.handle),
                                                   VI_ATTR_TERMCHAR_EN, termChar));
                EXPECT_EQ(termChar, static_cast<ViAttrState>(VI_TRUE)) << "termination character";
            }

            // A good call on the same handle works (on a new one where the
            // session is gone).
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
    }

    int sets = 0;
    for (const auto& entry : settings) {
        sets += entry.second;
    }
    printf("[ table    ] %s %s%s: %d writes, %d reads, %d settings, %d closes, %d cases\n",
           F().Name(), ExportName(param.exported), param.paused ? " (paused)" : "", writes, reads,
           sets, closes, cases);
    if (param.exported != Export::EnumValidChannels) {
        EXPECT_GT(cases, 0) << "the good run made no write or read";
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, FaultTableTest, ::testing::ValuesIn(AllParams()), ParamName);

}  // namespace
