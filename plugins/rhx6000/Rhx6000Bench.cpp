// What the benchmarks read of this family (bench/BenchFamily.h): CH1 of the bench's RHX6104 (DEV4),
// without an allocation per read.
#include "BenchFamily.h"
#include "Rhx6000Conversion.h"

namespace {

const zbench::RegisterBenchFamily kEntry({"rhx6000", "DEV4", "CH1", zvds::rhx6000::kPoints, 0,
                                          zvds::rhx6000::ConvertWaveform, nullptr});

}  // namespace
