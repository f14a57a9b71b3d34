// dso_lc9350 for the tests that work over all families (FamilyProfile.h).
#include "FamilyProfile.h"

#if !defined(ZTEST_NO_SIM)
#include "models/LeCroy93xx.h"
#endif

namespace {

using ztest::FamilyProfile;

#if !defined(ZTEST_NO_SIM)  // the simulated instruments

ztest::Rig MakeRig(int seed) {
    ztest::Rig rig;
    // Always a 9354: which model was identified last is shared by the whole
    // plug-in, so mixed models would give either list.
    auto scope = std::make_shared<zsim::LeCroy93xx>("9354AM");
    rig.channels = zsim::LeCroy93xx::ChannelNames(true);
    for (size_t c = 0; c < rig.channels.size(); ++c) {
        // "WFSU SP,4,NP,12288" sends every 4th word; twelve equal codes make
        // 16 x code.
        std::vector<int32_t> record(4 * 12288, 0x7F00);
        std::vector<uint16_t> expected(1024);
        for (size_t k = 0; k < 1024; ++k) {
            const uint8_t code = ztest::RigCode(seed, c, k);
            for (size_t j = 0; j < 12; ++j) {
                record[4 * (12 * k + j)] = static_cast<int16_t>(((code ^ 0x80u) << 8) | 0x5A);
            }
            expected[k] = static_cast<uint16_t>(16 * code);
        }
        scope->SetRecord(rig.channels[c], record);
        rig.samples[rig.channels[c]] = expected;
    }
    rig.instrument = scope;
    return rig;
}

ztest::GoodInstrument MakeGood(bool) {
    return ztest::GoodInstrument{std::make_shared<zsim::LeCroy93xx>("9354AM"), nullptr};
}

std::shared_ptr<zsim::Instrument> Make9350() {
    return std::make_shared<zsim::LeCroy93xx>("9350AM");
}

#endif

const std::vector<std::string> k9354Channels = {"C1", "C2", "C3", "C4", "M1", "M2",
                                                "M3", "M4", "TA", "TB", "TC", "TD"};
const std::vector<std::string> k9350Channels = {"C1", "C2", "M1", "M2", "M3",
                                                "M4", "TA", "TB", "TC", "TD"};

// A 9350 beside the 9354: two channels fewer.
const ztest::RememberedModel kRemembered = {10, "GPIB0::3", "GPIB0::3", ZTEST_WITH_SIM(Make9350),
                                            12, 10};

// The bench's 9354 lists the memories and traces but holds nothing in them.
const ztest::FailingChannel kFailing = {
    "DEV1", {"C1", "C2"}, "M1", "Specified channel does not exist"};

const ztest::TracedBlock kTraced = {"DEV1", "C1", "C1:WAVEFORM?", "200000"};

// Every 4th point (WFSU SP,4), twelve of them a sample; 25 codes a division.
const ztest::ScaledRead kScaled = {"C1", 12, 4, 25};

FamilyProfile Make() {
    FamilyProfile p{};
    p.shortName = "lc9350";
    p.address = "GPIB0::7";
    p.resource = "GPIB0::7";
    p.channel = "C1";
    p.points = 1024;
    p.make = ZTEST_WITH_SIM(MakeGood);
    // Half of "*IDN LECROY,9354AM,..." still names the model.
    p.textRules = {{"*IDN?", 1223, 0, false}};
    p.channelsFromInstrument = false;
    p.unknownChannelResult = 1231;
    p.blockQuery = ":WAVEFORM?";
    p.serialBlock = {ZTEST_WITH_SIM(ztest::MakeInstrument<zsim::LeCroy93xx>),
                     "CHDR OFF\nWFSU SP,4,NP,12288,FP,0,SN,0\nC1:WAVEFORM?\n", 0};
    p.makeRig = ZTEST_WITH_SIM(MakeRig);
    p.rememberedModel = &kRemembered;
    p.bench = {{"DEV1", "GPIB0::1::INSTR", k9354Channels, 1024, "*IDN?", "*IDN LECROY,9354AM,"},
               {"DEV2", "GPIB0::2::INSTR", k9350Channels, 1024, "*IDN?", "*IDN LECROY,9350AM,"},
               {"COM2", "ASRL2::INSTR", k9354Channels, 1024, "*IDN?", "*IDN LECROY,9354AM,"}};
    p.failingChannel = &kFailing;
    p.tracedBlock = &kTraced;
    p.scaledRead = &kScaled;
    return p;
}

ZTEST_FAMILY_PROFILE(Make);

}  // namespace
