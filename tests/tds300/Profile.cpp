// dso_tds300 for the tests that work over all families (FamilyProfile.h).
#include "FamilyProfile.h"

#if !defined(ZTEST_NO_SIM)
#include "models/Tds300.h"
#endif

namespace {

using ztest::FamilyProfile;

const std::vector<std::string> kBenchChannels = {"CH1", "CH2", "MATH1", "REF1", "REF2"};

#if !defined(ZTEST_NO_SIM)  // the simulated instruments

ztest::GoodInstrument MakeGood(bool) {
    return ztest::GoodInstrument{std::make_shared<zsim::Tds300>("TDS 350"), nullptr};
}

// One-byte points, delivered as 16 steps per code.
ztest::Rig MakeRig(int seed) {
    auto scope = std::make_shared<zsim::Tds300>("TDS 350");
    ztest::Rig rig;
    rig.points = 1000;
    rig.channels = kBenchChannels;
    ztest::FillByteRecords(*scope, rig, seed);
    rig.instrument = scope;
    return rig;
}

#endif

// A code a point; 25 codes a division.
const ztest::ScaledRead kScaled = {"CH1", 1, 1, 25};

FamilyProfile Make() {
    FamilyProfile p{};
    p.shortName = "tds300";
    p.address = "DEV9";
    p.resource = "GPIB0::9";
    p.channel = "CH1";
    p.points = 1000;
    p.make = ZTEST_WITH_SIM(MakeGood);
    // Half of "TEKTRONIX,TDS 350,..." holds both names.
    p.textRules = {{"*IDN?", 1223, 0, false}};
    p.channelsFromInstrument = false;
    // It ignores an unknown data source and sends the last one again.
    p.unknownChannelResult = 0;
    p.blockQuery = "CURVE?";
    p.serialBlock = {ZTEST_WITH_SIM(ztest::MakeInstrument<zsim::Tds300>),
                     "HEADER OFF\nDATA:ENCDG RPBINARY;WIDTH 1\nCURVE?\n", 2 + 4 + 1000};
    p.makeRig = ZTEST_WITH_SIM(MakeRig);
    p.bench = {{"DEV5", "GPIB0::5::INSTR", kBenchChannels, 1000, "*IDN?", "TEKTRONIX,TDS 320,"},
               {"COM1", "ASRL1::INSTR", kBenchChannels, 1000, "*IDN?", "TEKTRONIX,TDS 320,"}};
    p.benchSamples = {{"DEV5", "CH1", 1000, 256, 1, 16}};
    p.refusedChannels = {
        {{"read", "DEV5", "CH2", "XYZ", "--sim"}, 2, "no channel \"XYZ\""},
        {{"read", "DEV5", "MATH2", "--sim"}, 2, "did you mean MATH1?"},
        {{"read", "DEV5", "", "--sim"}, 2, "no channel \"\""},
        {{"read", "DEV5", "-C", "CH1,CH9", "--sim"}, 2, "valid: CH1, CH2, MATH1, REF1, REF2"},
    };
    p.scaledRead = &kScaled;
    return p;
}

ZTEST_FAMILY_PROFILE(Make);

}  // namespace
