// dso_rhx6000 for the tests that work over all families (FamilyProfile.h).
#include "FamilyProfile.h"

#if !defined(ZTEST_NO_SIM)
#include "models/Rhx6000.h"
#endif

namespace {

using ztest::FamilyProfile;

std::vector<std::string> BenchChannels() {
    std::vector<std::string> channels = {"CH1", "CH2"};
    for (int r = 1; r <= 20; ++r) {
        channels.push_back("REF" + std::to_string(r));
    }
    return channels;
}

#if !defined(ZTEST_NO_SIM)  // the simulated instruments

// One-byte points, delivered as 16 steps per code; paused for each transfer.
ztest::Rig MakeRig(int seed) {
    auto scope = std::make_shared<zsim::Rhx6000>();
    ztest::Rig rig;
    rig.channels = BenchChannels();
    ztest::FillByteRecords(*scope, rig, seed);
    rig.instrument = scope;
    rig.paused = [scope] { return scope->Paused(); };
    return rig;
}

#endif

FamilyProfile Make() {
    FamilyProfile p{};
    p.shortName = "rhx6000";
    p.address = "GPIB0::6::INSTR";
    p.resource = "GPIB0::6";
    p.channel = "CH2";
    p.points = 1024;
    p.make = ZTEST_WITH_SIM(ztest::MakePausable<zsim::Rhx6000>);
    p.pauseOn = "PAUSE ON";
    p.pauseOff = "PAUSE OFF";
    // Half of "RHX6104" is the whole prefix.
    p.textRules = {{"MODEL?", 1223, 0, false},
                   // Without "DUAL" or "CH" only the references are offered.
                   {"VMODE?", 0, 0, false},
                   {"MOD?", 1301, 1301, false},
                   {"PAUSE?", 0, 0, true}};
    p.channelsFromInstrument = true;
    p.unknownChannelResult = 1231;
    p.blockQuery = "WAV OUT";
    p.serialBlock = {ZTEST_WITH_SIM(ztest::MakeInstrument<zsim::Rhx6000>), "WAV OUT CH1\n", 1024};
    p.makeRig = ZTEST_WITH_SIM(MakeRig);
    p.bench = {{"DEV4", "GPIB0::4::INSTR", BenchChannels(), 1024, "MODEL?", "RHX6104"},
               {"COM4", "ASRL4::INSTR", BenchChannels(), 1024, "MODEL?", "RHX6104"}};
    p.benchSamples = {{"DEV4", "CH1", 1024, 256, 1, 16}};
    p.plotCodeTicks = {"0", "510", "1020", "1530", "2040", "2550", "3060", "3570", "4080"};
    // The instruments of other families on the bench (DEV3, DEV5) and an
    // address without one.
    p.toolCases = {
        {{"probe", "DEV9", "--sim"}, 1, "Unable to open instrument in device DEV9."},
        {{"probe", "DEV3", "--sim"}, 1, "Different model access in device DEV3."},
        {{"probe", "DEV5", "--sim"}, 1, "Error reading from instrument in device DEV5."},
    };
    return p;
}

ZTEST_FAMILY_PROFILE(Make);

}  // namespace
