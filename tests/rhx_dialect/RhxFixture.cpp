/*
 * Backs the RhxTest fixture: each family maps to one plug-in loaded once for the whole binary and
 * to a new simulated instrument at GPIB0::7. Place must come before OpenScope, and TearDown closes
 * any handle left in handle_.
 */
#include "RhxFixture.h"

namespace rhxtest {

const char* FamilyName(Family family) {
    return family == Family::Rhx4402 ? "Rhx4402" : "Rvt8800";
}

zhost::PluginLibrary& PluginOf(Family family) {
    static zhost::PluginLibrary rhx(DSO_RHX4402_PATH);
    static zhost::PluginLibrary rvt(DSO_RVT8800_PATH);
    return family == Family::Rhx4402 ? rhx : rvt;
}

std::shared_ptr<zsim::RhxDialectInstrument> MakeScope(Family family) {
    if (family == Family::Rhx4402) {
        return std::make_shared<zsim::Rhx4402>();
    }
    return std::make_shared<zsim::Rvt8800>();
}

void RhxTest::Place(Family family) {
    family_ = family;
    zsim::Reset();
    scope_ = MakeScope(family);
    zsim::AddInstrument("GPIB0::7", scope_);
    // The first open of a plug-in also opens its resource manager.
    int32_t handle = 0;
    ASSERT_EQ(P().Open("DEV7", &handle), 0);
    P().Close(handle);
    // A second fresh instrument replaces the one used by the warm-up Open, so the test sees unused
    // state and an empty transcript.
    scope_ = MakeScope(family);
    zsim::AddInstrument("GPIB0::7", scope_);
    zsim::ClearTranscript();
}

void RhxTest::OpenScope() {
    ASSERT_EQ(P().Open("DEV7", &handle_), 0);
    zsim::ClearTranscript();
}

void RhxTest::TearDown() {
    // Zero means no session is held.
    if (handle_ != 0) {
        P().Close(handle_);
    }
    SimTest::TearDown();
}

std::vector<std::string> RhxTest::Commands() {
    return ztest::WrittenTexts(zsim::Transcript());
}

}  // namespace rhxtest
