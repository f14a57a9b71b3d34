// What the benchmarks read of this family (bench/BenchmarkFamily.h): CH1 of the bench's RVT8801
// (DEV6), without an allocation per read.
#include "BenchmarkFamily.h"
#include "Rvt8800Conversion.h"

namespace {

const zbench::RegisterBenchmarkFamily kEntry({"rvt8800", "DEV6", "CH1", zvds::rvt8800::kSamples, 0,
                                              zvds::rvt8800::ConvertBytes, nullptr});

}  // namespace
