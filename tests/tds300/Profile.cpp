// dso_tds300 for the tests that work over all families (FamilyProfile.h).
#include "FamilyProfile.h"

#if !defined(ZTEST_NO_SIM)
#include "models/Tds300.h"
#endif

namespace {

using ztest::FamilyProfile;

#if !defined(ZTEST_NO_SIM)  // the simulated instruments

ztest::GoodInstrument MakeGood(bool) {
    return ztest::GoodInstrument{std::make_shared<zsim::Tds300>("TDS 350"), nullptr};
}

std::shared_ptr<zsim::Instrument> MakeDefault() {
    return std::make_shared<zsim::Tds300>();
}

// One-byte points, delivered as 16 steps per code.
ztest::Rig MakeRig(int seed) {
    auto scope = std::make_shared<zsim::Tds300>("TDS 350");
    ztest::Rig rig;
    rig.points = 1000;
    rig.channels = {"CH1", "CH2", "MATH1", "REF1", "REF2"};
    for (size_t c = 0; c < rig.channels.size(); ++c) {
        std::vector<int32_t> record(zsim::Tds300::kPoints);
        std::vector<uint16_t> expected(record.size());
        for (size_t i = 0; i < record.size(); ++i) {
            record[i] = ztest::RigCode(seed, c, i);
            expected[i] = static_cast<uint16_t>(16 * record[i]);
        }
        scope->SetRecord(rig.channels[c], record);
        rig.samples[rig.channels[c]] = expected;
    }
    rig.instrument = scope;
    return rig;
}

#endif

const std::vector<std::string> kBenchChannels = {"CH1", "CH2", "MATH1", "REF1", "REF2"};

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
    p.serialBlock = {ZTEST_WITH_SIM(MakeDefault),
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
    return p;
}

ZTEST_FAMILY_PROFILE(Make);

}  // namespace
