// What the benchmarks read of this family (bench/BenchmarkFamily.h): C1 of the
// bench's LeCroy 9354AM (DEV1). One allocation per read is the target: the
// 200000-byte reply buffer. Its simulated instrument keeps no history of what
// it receives, so the tool's long capture runs read C1 and C2 of it.
#include "BenchmarkFamily.h"
#include "LeCroyConversion.h"

namespace {

bool Convert(const uint8_t* reply, size_t received, uint16_t* samples) {
    return zvds::lc9350::ConvertWaveformReply(reply, received, samples) == 0;
}

const zbench::RegisterBenchmarkFamily kEntry({"lc9350", "DEV1", "C1", zvds::lc9350::kSamples, 1,
                                              Convert, "C1,C2"});

}  // namespace
