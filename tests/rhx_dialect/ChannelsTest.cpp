// ZVDS_EnumValidChannels: the channel scan of both families.
#include <gtest/gtest.h>

#include <ostream>

#include "FaultArming.h"
#include "RhxFixture.h"

namespace rhxtest {
namespace {

using Names = std::vector<std::string>;

// One enumeration: the channels switched on, where the host stops or a reply fails, and the
// offers, queries and result expected.
struct ScanCase {
    const char* name;
    Family family;
    Names on;               // channels switched on at the instrument
    int stopAfter;          // the host says stop on this callback (0: never)
    const char* timeoutAt;  // the reply to this query times out (null: none)
    Names offered;          // what the host is told, in order
    Names queries;          // what the instrument is asked, in order
    int32_t result;
};

// The full query order of each family, physical channels before references; a complete scan asks
// each exactly once.
const Names kRhxQueries = {"CH1?", "CH2?", "CH3?", "CH4?", "REF1?", "REF2?", "REF3?", "REF4?"};
const Names kRvtQueries = {"CH1?", "CH2?", "MEM1?", "MEM2?"};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

// A failed reply ends the scan at that query with 1231, yet the channels found before it are still
// offered; a stop from the host ends the queries right after that channel's own, so CH4? is never
// sent in Rhx_StopAtCH2.
const ScanCase kScanCases[] = {
    {"Rhx_SomeOn",
     Family::Rhx4402,
     {"CH2", "REF1", "REF4"},
     0,
     nullptr,
     {"CH2", "REF1", "REF4"},
     kRhxQueries,
     0},
    {"Rhx_AllOn",
     Family::Rhx4402,
     {"CH1", "CH2", "CH3", "CH4", "REF1", "REF2", "REF3", "REF4"},
     0,
     nullptr,
     {"CH1", "CH2", "CH3", "CH4", "REF1", "REF2", "REF3", "REF4"},
     kRhxQueries,
     0},
    {"Rhx_NoneOn", Family::Rhx4402, {}, 0, nullptr, {}, kRhxQueries, 0},
    {"Rhx_StopAtCH2",
     Family::Rhx4402,
     {"CH1", "CH2", "CH4"},
     2,
     nullptr,
     {"CH1", "CH2"},
     {"CH1?", "CH2?"},
     0},
    {"Rhx_TimeoutAtREF3",
     Family::Rhx4402,
     {"CH1", "REF2", "REF4"},
     0,
     "REF3?",
     {"CH1", "REF2"},
     {"CH1?", "CH2?", "CH3?", "CH4?", "REF1?", "REF2?", "REF3?"},
     1231},
    {"Rvt_CH2AndMEM1",
     Family::Rvt8800,
     {"CH2", "MEM1"},
     0,
     nullptr,
     {"CH2", "MEM1"},
     kRvtQueries,
     0},
    {"Rvt_StopAtCH1", Family::Rvt8800, {"CH1", "CH2"}, 1, nullptr, {"CH1"}, {"CH1?"}, 0},
    {"Rvt_TimeoutAtCH2",
     Family::Rvt8800,
     {"CH1", "MEM2"},
     0,
     "CH2?",
     {"CH1"},
     {"CH1?", "CH2?"},
     1231},
};

class ScanTest : public RhxTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, OffersWhatIsOnInTableOrder) {
    const ScanCase& c = GetParam();
    Place(c.family);
    // Everything off first, so only the names in c.on answer as on.
    scope_->SetAllChannels(false);
    for (const std::string& name : c.on) {
        scope_->SetChannelOn(name, true);
    }
    // Opened after the state is set; OpenScope clears the transcript, so Commands holds the scan
    // alone.
    OpenScope();
    if (c.timeoutAt != nullptr) {
        // Armed after Open, so the fault hits only the scan.
        zsim::ArmFault(ztest::ReplyFault(c.timeoutAt, zsim::FaultKind::Status));
    }
    std::vector<zhost::ChannelInfo> channels;
    EXPECT_EQ(P().Enumerate(handle_, channels, c.stopAfter), c.result);
    std::vector<zhost::ChannelInfo> expected;
    for (const std::string& name : c.offered) {
        expected.push_back({name, 1024});
    }
    EXPECT_EQ(channels, expected);
    EXPECT_EQ(Commands(), c.queries);
    EXPECT_TRUE(zsim::IsOpen(static_cast<ViSession>(handle_)));
}

INSTANTIATE_TEST_SUITE_P(Scans, ScanTest, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

using ChannelReplyTest = RhxTest;

// Expected: "ON" inside a word still counts (CH3 MONITOR), lower-case "on" does not (CH4), and a
// bare "ON" with no line end counts (REF1).
TEST_F(ChannelReplyTest, OnlyAnUpperCaseOnAnywhereInTheReplyCounts) {
    Place(Family::Rhx4402);
    scope_->SetAllChannels(false);
    OpenScope();
    zsim::ArmFault(ztest::ReplacedReply("CH3?", "CH3 MONITOR\n"));  // "ON" inside a word
    zsim::ArmFault(ztest::ReplacedReply("CH4?", "CH4 on\n"));
    zsim::ArmFault(ztest::ReplacedReply("REF1?", "ON"));
    std::vector<zhost::ChannelInfo> channels;
    EXPECT_EQ(P().Enumerate(handle_, channels), 0);
    EXPECT_EQ(channels, (std::vector<zhost::ChannelInfo>{{"CH3", 1024}, {"REF1", 1024}}));
}

// A second scan reflects the channel changes made since the first, so nothing from the first scan
// is reused.
TEST_F(ChannelReplyTest, EveryScanAsksAfresh) {
    Place(Family::Rvt8800);
    OpenScope();
    std::vector<zhost::ChannelInfo> channels;
    ASSERT_EQ(P().Enumerate(handle_, channels), 0);
    // The default Rvt8800 instrument has only CH1 on.
    EXPECT_EQ(channels, (std::vector<zhost::ChannelInfo>{{"CH1", 1024}}));
    scope_->SetChannelOn("CH1", false);
    scope_->SetChannelOn("MEM2", true);
    ASSERT_EQ(P().Enumerate(handle_, channels), 0);
    EXPECT_EQ(channels, (std::vector<zhost::ChannelInfo>{{"MEM2", 1024}}));
}

}  // namespace
}  // namespace rhxtest
