// What the benchmarks read of this family (bench/BenchmarkFamily.h): CH1 of the bench's RHX4403A
// (DEV3), without an allocation per read.
#include "BenchmarkFamily.h"
#include "Rhx4402Conversion.h"

namespace {

const zbench::RegisterBenchmarkFamily kEntry({"rhx4402", "DEV3", "CH1", zvds::rhx4402::kSamples, 0,
                                              zvds::rhx4402::ConvertWords, nullptr});

}  // namespace
