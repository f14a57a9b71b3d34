// What the benchmarks read of this family (bench/BenchFamily.h): CH1 of the bench's TDS 320 (DEV5),
// without an allocation per read.
#include "BenchFamily.h"
#include "Tds300Conversion.h"

namespace {

const zbench::RegisterBenchFamily kEntry({"tds300", "DEV5", "CH1", zvds::tds300::kPoints, 0,
                                          zvds::tds300::ConvertCurve, nullptr});

}  // namespace
