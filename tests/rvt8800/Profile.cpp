// dso_rvt8800 for the tests that work over all families (FamilyProfile.h).
#include "FamilyProfile.h"

#if !defined(ZTEST_NO_SIM)
#include "models/Rvt8800.h"
#endif

namespace {

using ztest::FamilyProfile;

#if !defined(ZTEST_NO_SIM)  // the simulated instruments

// Ignores its bool argument and turns on only MEM1, the same channel as p.channel below, so a read
// of the profile's channel finds it on.
ztest::GoodInstrument MakeGood(bool) {
    auto scope = std::make_shared<zsim::Rvt8800>();
    scope->SetChannelOn("MEM1", true);
    return ztest::GoodInstrument{scope, nullptr};
}

// Four one-byte points to a sample, added up.
ztest::Rig MakeRig(int seed) {
    auto scope = std::make_shared<zsim::Rvt8800>();
    ztest::Rig rig;
    // Everything goes off first, so that only the two channels listed in rig.channels are on.
    scope->SetAllChannels(false);
    rig.channels = {"CH1", "MEM2"};
    for (size_t c = 0; c < rig.channels.size(); ++c) {
        scope->SetChannelOn(rig.channels[c], true);
        std::vector<uint8_t> bytes(4096);
        std::vector<uint16_t> expected(1024, 0);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = ztest::RigCode(seed, c, i);
            // Each byte adds 4 times its value to sample i / 4. For example, bytes 8, 9, 10 and 11
            // at i = 0..3 give 4 × 38 = 152 for sample 0. This is the same sum the rvt8800
            // reference conversion computes, and the largest possible value, 4 × 4 × 255 = 4080,
            // fits in uint16_t.
            expected[i / 4] = static_cast<uint16_t>(expected[i / 4] + 4 * bytes[i]);
        }
        // The simulated record takes int32_t entries, so the bytes are widened one for one.
        scope->SetRecord(rig.channels[c], std::vector<int32_t>(bytes.begin(), bytes.end()));
        rig.samples[rig.channels[c]] = expected;
    }
    rig.instrument = scope;
    return rig;
}

#endif

const std::vector<std::string> kBenchChannels = {"CH1", "CH2", "MEM1"};

FamilyProfile Make() {
    FamilyProfile p{};
    p.shortName = "rvt8800";
    p.address = "GPIB0::8";
    p.resource = "GPIB0::8";
    p.channel = "MEM1";
    p.points = 1024;
    p.make = ZTEST_WITH_SIM(MakeGood);
    p.textRules = {{"MODEL?", 1223, 1223, false}, {"MOD?", 1301, 1301, false}};
    // A channel query that loses its "ON" only hides the channel.
    for (const char* name : {"CH1", "CH2", "MEM1", "MEM2"}) {
        // Appended after the two identification rules, each with both numbers zero.
        p.textRules.push_back({std::string(name) + "?", 0, 0, false});
    }
    p.channelsFromInstrument = true;
    p.unknownChannelResult = 1231;
    p.blockQuery = "WAV OUT";
    // The request ends in LF so that the serial line passes it on. SerialLineTest checks that the
    // block it returns is exactly 4096 bytes.
    p.serialBlock = {ZTEST_WITH_SIM(ztest::MakeInstrument<zsim::Rvt8800>), "WAV OUT CH1\n", 4096};
    p.makeRig = ZTEST_WITH_SIM(MakeRig);
    p.bench = {{"DEV6", "GPIB0::6::INSTR", kBenchChannels, 1024, "MODEL?", "RVT8801"},
               {"COM5", "ASRL5::INSTR", kBenchChannels, 1024, "MODEL?", "RVT8801"}};
    p.benchSamples = {{"DEV6", "CH2", 4096, 256, 4, 4}};
    return p;
}

ZTEST_FAMILY_PROFILE(Make);

}  // namespace
