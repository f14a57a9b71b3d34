// What the benchmarks read of this family (bench/BenchFamily.h): CH1 of the bench's RHX6104 (DEV4),
// without an allocation per read.
#include "BenchFamily.h"
#include "Rhx6000Conversion.h"

namespace {

bool Convert(const uint8_t* reply, size_t received, uint16_t* samples) {
    return zvds::rhx6000::ConvertWaveform(reply, received, samples);
}

const zbench::RegisterBenchFamily kEntry({"rhx6000", "DEV4", "CH1", zvds::rhx6000::kPoints, 0,
                                          Convert, nullptr});

}  // namespace
