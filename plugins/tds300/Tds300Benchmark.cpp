// What the benchmarks read of this family (bench/BenchmarkFamily.h): CH1 of the bench's TDS 320
// (DEV5), without an allocation per read.
#include "BenchmarkFamily.h"
#include "Tds300Conversion.h"

namespace {

const zbench::RegisterBenchmarkFamily kEntry({"tds300", "DEV5", "CH1", zvds::tds300::kPoints, 0,
                                              zvds::tds300::ConvertCurve, nullptr});

}  // namespace
