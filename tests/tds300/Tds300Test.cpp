// dso_tds300 through its exports, against the simulated TDS 320/350.
#include <gtest/gtest.h>

#include <memory>

#include "FaultArming.h"
#include "InstrumentFixture.h"
#include "PluginLibrary.h"
#include "SimFixture.h"
#include "models/Tds300.h"

// The simulator's own export, to put a session attribute into a known state.
extern "C" ViStatus viSetAttribute(ViObject vi, ViAttr attribute, ViAttrState value);

namespace {

using zhost::ChannelInfo;
using zsim::Call;
using zsim::Tds300;

// The curve length these reads expect. It matches "HORIZONTAL:RECORDLENGTH 1000" and "DATA:STOP
// 1000" in the expected dialogue.
constexpr size_t kPoints = 1000;
using ztest::kUntouched;

// The host's buffer is larger than the curve.
class Tds300Test : public ztest::InstrumentTest<Tds300Test, Tds300, 1024> {
public:
    // The plug-in library is loaded once, on first use, and shared by every test in this file
    // through a function-local static.
    static zhost::PluginLibrary& P() {
        static zhost::PluginLibrary plugin(DSO_TDS300_PATH);
        return plugin;
    }

protected:
    // The resource name and the address for this fixture. The tests open the scope as "DEV9".
    Tds300Test() : InstrumentTest("GPIB0::9", "DEV9") {}
};

// One identity reply and the result Open must return for it.
struct IdCase {
    const char* identity;
    int32_t result;
};

class Tds300IdentifyTest : public Tds300Test, public ::testing::WithParamInterface<IdCase> {};

TEST_P(Tds300IdentifyTest, NeedsTektronixAndTheSeries) {
    scope_->SetIdentity(GetParam().identity);
    // Headers start on, so the test can see that Open turns them off.
    scope_->State().headers = true;
    int32_t handle = 0;
    EXPECT_EQ(P().Open("DEV9", &handle), GetParam().result);
    // "HEADER OFF" must go before "*IDN?", so the identity reply arrives without an "*IDN "
    // header.
    EXPECT_EQ(ztest::WrittenTexts(zsim::Transcript()),
              (std::vector<std::string>{"HEADER OFF", "*IDN?"}));
    EXPECT_FALSE(scope_->State().headers);
    // A refused instrument keeps its open session and still lists the traces.
    EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(handle)));
    std::vector<ChannelInfo> channels;
    EXPECT_EQ(P().Enumerate(handle, channels), 0);
    EXPECT_EQ(channels.size(), 5u);
    EXPECT_EQ(P().Close(handle), 0);
}

// As the cases show, a reply is accepted with upper-case TEKTRONIX and "TDS 3" with its space, in
// either order. Lower case, a missing space, another series, another maker and an empty reply all
// give 1223.
INSTANTIATE_TEST_SUITE_P(
    Replies, Tds300IdentifyTest,
    ::testing::Values(IdCase{"TEKTRONIX,TDS 320,0,CF:91.1CT FV:v1.00", 0},
                      IdCase{"TEKTRONIX,TDS 350,0,CF:91.1CT FV:v2.03", 0},
                      IdCase{"TEKTRONIX,TDS 3054B,C012345,CF:91.1CT FV:v3.41", 0},
                      IdCase{"TDS 340 TEKTRONIX\r", 0},
                      IdCase{"TEKTRONIX,TDS 420A,0,CF:91.1CT FV:v1.0.2e", 1223},
                      IdCase{"TEKTRONIX,TDS320,0,CF:91.1CT FV:v1.00", 1223},
                      IdCase{"tektronix,tds 320,0,cf:91.1ct fv:v1.00", 1223},
                      IdCase{"LECROY,TDS 320", 1223}, IdCase{"", 1223}));

// Each case arms one fault. The writes must stop at the failing step: 1230 for a failed write,
// 1231 for a failed reply. The session stays open until the test closes it.
TEST_F(Tds300Test, IdentificationStopsAtTheFirstFailure) {
    struct {
        zsim::Fault fault;
        int32_t result;
        std::vector<std::string> seen;
    } cases[] = {
        {ztest::WriteFault("HEADER OFF"), 1230, {}},
        {ztest::WriteFault("*IDN?"), 1230, {"HEADER OFF"}},
        {ztest::ReplyFault("*IDN?", zsim::FaultKind::Status), 1231, {"HEADER OFF", "*IDN?"}},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so Writes() holds only this Open's commands.
        zsim::ClearTranscript();
        zsim::ArmFault(c.fault);
        int32_t handle = 0;
        EXPECT_EQ(P().Open("DEV9", &handle), c.result);
        EXPECT_EQ(zsim::Writes(), c.seen);
        EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(handle)));
        P().Close(handle);
    }
}

TEST_F(Tds300Test, FiveTracesWithoutAskingTheInstrument) {
    std::vector<ChannelInfo> channels;
    EXPECT_EQ(P().Enumerate(handle_, channels), 0);
    EXPECT_EQ(channels,
              (std::vector<ChannelInfo>{
                  {"CH1", 1000}, {"CH2", 1000}, {"MATH1", 1000}, {"REF1", 1000}, {"REF2", 1000}}));
    // Enumerate answers from the plug-in's fixed list and sends nothing to the instrument.
    EXPECT_TRUE(zsim::Writes().empty());
    // A limit of 2 keeps the first two traces, in the same order.
    EXPECT_EQ(P().Enumerate(handle_, channels, 2), 0);
    EXPECT_EQ(channels, (std::vector<ChannelInfo>{{"CH1", 1000}, {"CH2", 1000}}));
}

TEST_F(Tds300Test, ReadSetsTheTransferUpAndCopiesThePoints) {
    // Settings a user may have left: all of them are set anew.
    Tds300::Settings& state = scope_->State();
    // Each of these settings differs from what the read must send, so a step left out would show
    // in the state checked below.
    state.encoding = Tds300::Encoding::Ascii;
    state.width = 2;
    state.start = 5;
    state.stop = 200;
    state.recordLength = 500;

    ASSERT_EQ(Read("REF2"), 0);
    // The exact order of writes: source, encoding and width, record length, start, stop, then
    // "CURVE?". One attribute is set to 0 just before the single read and back to 1 after it.
    EXPECT_EQ(ztest::Dialogue(zsim::Transcript()),
              (std::vector<std::string>{
                  "viGetAttribute 0x3FFF0171",  // attaching the handle
                  "viWrite \"DATA:SOURCE REF2\"", "viWrite \"DATA:ENCDG RPBINARY;WIDTH 1\"",
                  "viWrite \"HORIZONTAL:RECORDLENGTH 1000\"", "viWrite \"DATA:START 1\"",
                  "viWrite \"DATA:STOP 1000\"", "viWrite \"CURVE?\"", "viSetAttribute 0x3FFF0038=0",
                  "viRead 2048", "viSetAttribute 0x3FFF0038=1"}));
    EXPECT_EQ(state.source, "REF2");
    EXPECT_EQ(state.encoding, Tds300::Encoding::RpBinary);
    EXPECT_EQ(state.width, 1u);
    EXPECT_EQ(state.start, 1u);
    EXPECT_EQ(state.stop, 1000u);
    EXPECT_EQ(state.recordLength, 1000u);

    const std::vector<int32_t> points = Tds300::DefaultRecord("REF2");
    for (size_t i = 0; i < kPoints; ++i) {
        // Each sample is its point's one-byte code x 16.
        ASSERT_EQ(samples_[i], points[i] * 16) << i;
    }
    EXPECT_TRUE(Untouched(kPoints));
}

TEST_F(Tds300Test, PointsAreScaledBySixteen) {
    std::vector<int32_t> points(kPoints);
    // The codes repeat every 5 points. 0x0A must come through as a point, 160, and not end the
    // read.
    const uint8_t codes[] = {0x00, 0x01, 0x80, 0xFF, 0x0A};  // a line feed is data too
    for (size_t i = 0; i < kPoints; ++i) {
        points[i] = codes[i % 5];
    }
    // A distinct last point, 0x7F x 16 = 2032, shows that the final code was copied too.
    points[kPoints - 1] = 0x7F;
    ASSERT_TRUE(scope_->SetRecord("MATH1", points));
    ASSERT_EQ(Read("MATH1"), 0);
    const uint16_t expected[] = {0, 16, 2048, 4080, 160};
    for (size_t i = 0; i < kPoints - 1; ++i) {
        ASSERT_EQ(samples_[i], expected[i % 5]) << i;
    }
    EXPECT_EQ(samples_[kPoints - 1], 0x7F * 16);
    EXPECT_TRUE(Untouched(kPoints));
}

TEST_F(Tds300Test, TheSixHeaderBytesNeverReachTheOutput) {
    struct {
        std::string header;
        char point;
        uint16_t sample;
    } cases[] = {
        {"\xFF\xFF\xFF\xFF\xFF\xFF", '\0', 0}, {"#41000", '\xFF', 4080}, {"ABCDEF", '\x80', 2048}};
    for (const auto& c : cases) {
        zsim::ArmFault(ztest::ReplacedReply(
            "CURVE?", c.header + std::string(kPoints, c.point) + std::string(40, '\x11')));
        ASSERT_EQ(Read(), 0);
        for (size_t i = 0; i < kPoints; ++i) {
            ASSERT_EQ(samples_[i], c.sample) << c.header << " " << i;
        }
        EXPECT_TRUE(Untouched(kPoints));
    }
}

// One failing step of a read, the result it must give, and the last command the instrument
// received before it.
struct FailureCase {
    const char* name;
    zsim::Fault fault;
    int32_t result;
    const char* lastSeen;  // the last command the instrument received
};

// Lets gtest print a case by its name.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class Tds300FailureTest : public Tds300Test, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Tds300FailureTest, EndsTheCallWithTheBufferUntouched) {
    zsim::ArmFault(GetParam().fault);
    EXPECT_EQ(Read(), GetParam().result);
    EXPECT_TRUE(Untouched());
    const std::vector<std::string> writes = zsim::Writes();
    // In the "Source" case, the failed first write is not among Writes(), so an empty list
    // compares as "".
    EXPECT_EQ(writes.empty() ? "" : writes.back(), GetParam().lastSeen);
    // The session stays usable.
    zsim::ClearFaults();
    // With the fault cleared, a second read on the same session must succeed.
    EXPECT_EQ(Read(), 0);
}

// A failed write gives 1230 and a failed read status gives 1231. An empty reply, a header alone (6
// bytes) or 1005 bytes (6 + 999 points) gives 1236.
INSTANTIATE_TEST_SUITE_P(
    Steps, Tds300FailureTest,
    ::testing::Values(
        FailureCase{"Source", ztest::WriteFault("DATA:SOURCE"), 1230, ""},
        FailureCase{"Encoding", ztest::WriteFault("DATA:ENCDG"), 1230, "DATA:SOURCE CH1"},
        FailureCase{"RecordLength", ztest::WriteFault("RECORDLENGTH"), 1230,
                    "DATA:ENCDG RPBINARY;WIDTH 1"},
        FailureCase{"Start", ztest::WriteFault("DATA:START"), 1230, "HORIZONTAL:RECORDLENGTH 1000"},
        FailureCase{"Stop", ztest::WriteFault("DATA:STOP"), 1230, "DATA:START 1"},
        FailureCase{"CurveWrite", ztest::WriteFault("CURVE?"), 1230, "DATA:STOP 1000"},
        FailureCase{"CurveRead", ztest::ReplyFault("CURVE?", zsim::FaultKind::Status), 1231,
                    "CURVE?"},
        FailureCase{"EmptyReply", ztest::ReplyFault("CURVE?", zsim::FaultKind::Empty), 1236,
                    "CURVE?"},
        FailureCase{"HeaderOnly", ztest::ReplyFault("CURVE?", zsim::FaultKind::Short, 6), 1236,
                    "CURVE?"},
        FailureCase{"LastPointMissing", ztest::ReplyFault("CURVE?", zsim::FaultKind::Short, 1005),
                    1236, "CURVE?"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(Tds300Test, ReplyWithoutItsLineFeedIsComplete) {
    // 1006 bytes is the 6 header bytes and all 1000 points without the closing line feed. This
    // counts as complete.
    zsim::ArmFault(ztest::ReplyFault("CURVE?", zsim::FaultKind::Short, 1006));
    ASSERT_EQ(Read("CH2"), 0);
    EXPECT_EQ(samples_[kPoints - 1], Tds300::DefaultRecord("CH2")[kPoints - 1] * 16);
}

TEST_F(Tds300Test, HandleZeroIs1232) {
    // Handle 0 gives 1232 without writing the buffer. Close(0) still returns 0.
    EXPECT_EQ(P().ReadWaveform(0, "CH1", samples_, 0), 1232);
    EXPECT_TRUE(Untouched());
    EXPECT_EQ(P().Close(0), 0);
}

// The attribute change before the close, whatever either call reports.
TEST_F(Tds300Test, CloseSwitchesRepeatAddressingOnFirst) {
    const ViSession session = static_cast<ViSession>(handle_);
    // The attribute is set false through the simulator's own export, so the change Close makes can
    // be seen.
    ASSERT_EQ(viSetAttribute(session, VI_ATTR_GPIB_READDR_EN, VI_FALSE), VI_SUCCESS);
    zsim::ClearTranscript();
    zsim::Fault closeFails;
    closeFails.call = Call::Close;
    closeFails.status = VI_ERROR_INV_OBJECT;
    zsim::ArmFault(closeFails);  // keeps the session open to look at it
    // viClose is armed to fail, yet Close returns 0. The session stays open, so its attribute can
    // be read and the handle closed again below.
    EXPECT_EQ(P().Close(handle_), 0);
    EXPECT_EQ(ztest::Dialogue(zsim::Transcript()),
              (std::vector<std::string>{"viGetAttribute 0x3FFF0171", "viSetAttribute 0x3FFF001B=1",
                                        "viClose"}));
    ViAttrState value = 0;
    ASSERT_TRUE(zsim::SessionAttribute(session, VI_ATTR_GPIB_READDR_EN, value));
    EXPECT_EQ(value, static_cast<ViAttrState>(VI_TRUE));

    zsim::Fault setFails;
    setFails.call = Call::SetAttribute;
    setFails.attribute = VI_ATTR_GPIB_READDR_EN;
    setFails.status = VI_ERROR_NSUP_ATTR;
    zsim::ArmFault(setFails);
    // Here the attribute change fails, yet Close still returns 0 and does go on to close the
    // session.
    EXPECT_EQ(P().Close(handle_), 0);
    EXPECT_FALSE(zsim::IsOpen(session));
}

TEST_F(Tds300Test, OpenEnumerateReadCloseOnA350) {
    auto scope = std::make_shared<Tds300>("TDS 350");
    zsim::AddInstrument("GPIB0::3", scope);
    int32_t handle = 0;
    // Opened by full resource name at another address, which the test adds itself.
    ASSERT_EQ(P().Open("GPIB0::3::INSTR", &handle), 0);
    std::vector<ChannelInfo> channels;
    ASSERT_EQ(P().Enumerate(handle, channels), 0);
    for (const ChannelInfo& channel : channels) {
        ASSERT_EQ(P().ReadWaveform(handle, channel.name.c_str(), samples_, 0), 0);
        const std::vector<int32_t> points =
            Tds300::DefaultRecord(channel.name == "MATH1" ? "MATH" : channel.name);
        EXPECT_EQ(samples_[0], points[0] * 16) << channel.name;
        EXPECT_EQ(samples_[kPoints - 1], points[kPoints - 1] * 16) << channel.name;
    }
    EXPECT_EQ(P().Close(handle), 0);
    EXPECT_FALSE(zsim::IsOpen(static_cast<ViSession>(handle)));
}

// The model itself: replies carry their headers until "HEADER OFF".
TEST(Tds300Model, AnswersAsTheInstrumentDoes) {
    Tds300 scope;
    auto answer = [&](const std::string& message) {
        scope.Receive(message);
        if (scope.Outbox().empty()) {
            return std::string("(none)");
        }
        std::string reply = scope.Outbox().front();
        scope.Outbox().pop_front();
        return reply;
    };
    // Headers are on in a new model, so the reply carries "*IDN ".
    EXPECT_EQ(answer("*IDN?"), "*IDN TEKTRONIX,TDS 320,0,CF:91.1CT FV:v1.00\n");
    // Abbreviated, lower-case commands joined with ';' and a ':' root are accepted. The query
    // answers with its full header.
    EXPECT_EQ(answer("dat:enc rpb;wid 1;:data:source ref1;sou?"), ":DATA:SOURCE REF1\n");
    const std::string curve = answer("CURVE?");
    EXPECT_EQ(curve.substr(0, 13), ":CURVE #41000");
    // ":CURVE #41000" is 13 bytes, then 1000 one-byte points and a line feed.
    EXPECT_EQ(curve.size(), 13 + 1000 + 1u);
    EXPECT_EQ(curve.back(), '\n');
    EXPECT_EQ(static_cast<uint8_t>(curve[13]), Tds300::DefaultRecord("REF1")[0]);

    EXPECT_EQ(answer("HEADER OFF;DATA:START 11;STOP 20;WIDTH 2;ENCDG SRIBINARY"), "(none)");
    const std::string window = answer("CURVE?");
    // Points 11 to 20 are 10 points. At width 2 that is 20 bytes, so the reply is 4 + 20 + 1
    // bytes.
    EXPECT_EQ(window.substr(0, 4), "#220");  // ten points of two bytes
    EXPECT_EQ(window.size(), 4 + 20 + 1u);
    // Byte 5, the second of point 11 (index 10), holds its code with the top bit flipped under
    // SRIBINARY.
    EXPECT_EQ(static_cast<uint8_t>(window[5]), Tds300::DefaultRecord("REF1")[10] ^ 0x80);
    // The unknown MATH3 is ignored, so SOURCE? still gives REF1. HEADER? gives 0, and the two
    // answers are joined by ';' on one line.
    EXPECT_EQ(answer("DATA:SOURCE MATH3;SOURCE?;:HEADER?"), "REF1;0\n");
    EXPECT_EQ(answer("*IDN?"), "TEKTRONIX,TDS 320,0,CF:91.1CT FV:v1.00\n");
    // The set reply replaces the whole answer, its own "*IDN " included. It is sent as given even
    // with headers off.
    scope.SetIdentityReply("*IDN SOMEONE,ELSE");
    EXPECT_EQ(answer("*IDN?;HEADER?"), "*IDN SOMEONE,ELSE;0\n");
}

TEST(Tds300Model, HoldsRecordsOfItsOwnSourcesOnly) {
    Tds300 scope;
    // "MATH" and the lower-case "math1" are both accepted as the math source.
    for (const char* source : {"CH1", "CH2", "MATH", "math1", "REF1", "REF2"}) {
        EXPECT_TRUE(scope.SetRecord(source, std::vector<int32_t>(kPoints, 1))) << source;
    }
    for (const char* source : {"CH3", "MATH2", "REF3", ""}) {
        EXPECT_FALSE(scope.SetRecord(source, std::vector<int32_t>(kPoints, 1))) << source;
    }
    // A record one point short is refused.
    EXPECT_FALSE(scope.SetRecord("CH1", std::vector<int32_t>(kPoints - 1, 1)));
}

}  // namespace
