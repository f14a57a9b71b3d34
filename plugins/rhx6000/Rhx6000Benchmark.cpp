// What the benchmarks read of this family (bench/BenchmarkFamily.h): CH1 of the bench's RHX6104
// (DEV4), without an allocation per read.
#include "BenchmarkFamily.h"
#include "Rhx6000Conversion.h"

namespace {

const zbench::RegisterBenchmarkFamily kEntry({"rhx6000", "DEV4", "CH1", zvds::rhx6000::kPoints, 0,
                                              zvds::rhx6000::ConvertWaveform, nullptr});

}  // namespace
