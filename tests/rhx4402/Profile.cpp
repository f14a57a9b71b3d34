// dso_rhx4402 for the tests that work over all families (FamilyProfile.h).
#include "FamilyProfile.h"

#if !defined(ZTEST_NO_SIM)
#include "models/Rhx4402.h"
#endif

namespace {

using ztest::FamilyProfile;

#if !defined(ZTEST_NO_SIM)  // the simulated instruments

// 16-bit words, delivered bit for bit; paused for each transfer.
ztest::Rig MakeRig(int seed) {
    auto scope = std::make_shared<zsim::Rhx4402>();
    ztest::Rig rig;
    // Every channel is switched off first, so only the three listed below are on when the rig is
    // used.
    scope->SetAllChannels(false);
    rig.channels = {"CH1", "CH3", "REF2"};
    for (size_t c = 0; c < rig.channels.size(); ++c) {
        scope->SetChannelOn(rig.channels[c], true);
        std::vector<uint16_t> words(1024);
        for (size_t i = 0; i < words.size(); ++i) {
            // Each word takes its high byte from the seed's code and its low byte from the next
            // seed's code; codes 0x12 and 0x34 give the word 0x1234.
            words[i] = static_cast<uint16_t>(ztest::RigCode(seed, c, i) << 8 |
                                             ztest::RigCode(seed + 1, c, i));
        }
        // The instrument gets the words widened to 32 bits, while rig.samples keeps the same
        // 16-bit words as what a read must return.
        scope->SetRecord(rig.channels[c], std::vector<int32_t>(words.begin(), words.end()));
        rig.samples[rig.channels[c]] = words;
    }
    rig.instrument = scope;
    // The lambda holds its own shared pointer, so the instrument lives as long as this pause check
    // does.
    rig.paused = [scope] { return scope->Paused(); };
    return rig;
}

#endif

const std::vector<std::string> kBenchChannels = {"CH1", "CH2", "REF1"};

FamilyProfile Make() {
    FamilyProfile p{};
    p.shortName = "rhx4402";
    p.address = "DEV4";
    p.resource = "GPIB0::4";
    p.channel = "CH1";
    p.points = 1024;
    p.make = ZTEST_WITH_SIM(ztest::MakePausable<zsim::Rhx4402>);
    p.pauseOn = "PAU ON";
    p.pauseOff = "PAU OFF";
    p.textRules = {
        {"MODEL?", 1223, 1223, false}, {"MOD?", 1301, 1301, false}, {"PAU?", 0, 0, true}};
    // A channel query that loses its "ON" only hides the channel.
    for (const char* name : {"CH1", "CH2", "CH3", "CH4", "REF1", "REF2", "REF3", "REF4"}) {
        p.textRules.push_back({std::string(name) + "?", 0, 0, false});
    }
    p.channelsFromInstrument = true;
    p.unknownChannelResult = 1231;
    p.blockQuery = "WAV OUT";
    // 2048 is the byte count of the reply: 1024 two-byte words, the same count the conversion case
    // requires before it accepts a reply.
    p.serialBlock = {ZTEST_WITH_SIM(ztest::MakeInstrument<zsim::Rhx4402>), "WAV OUT CH1\n", 2048};
    p.makeRig = ZTEST_WITH_SIM(MakeRig);
    // Both bench entries share one channel list and model reply, and differ only in their GPIB or
    // serial address.
    p.bench = {{"DEV3", "GPIB0::3::INSTR", kBenchChannels, 1024, "MODEL?", "RHX4403A"},
               {"COM3", "ASRL3::INSTR", kBenchChannels, 1024, "MODEL?", "RHX4403A"}};
    p.benchSamples = {{"DEV3", "CH2", 1024, 65536, 1, 1}};
    p.plotCodeTicks = {"0", "8192", "16384", "24576", "32768", "40959", "49151", "57343", "65535"};
    // Listed by other families, not by this one.
    p.refusedChannels = {
        {{"read", "DEV3", "REF2", "--sim"}, 2, "valid: CH1, CH2, REF1; did you mean REF1?"}};
    return p;
}

ZTEST_FAMILY_PROFILE(Make);

}  // namespace
