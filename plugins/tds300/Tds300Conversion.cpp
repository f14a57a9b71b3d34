/*
 * Offers ConvertCurve in three versions, plain, AVX2 and AVX-512. Each hands the shared byte-code
 * conversion the 6-byte block header and the 1000 points.
 */
#include "Tds300Conversion.h"

#include "../ByteCodes.h"

namespace zvds {
namespace tds300 {

// The widest version works on vectors of 32 samples, so kPoints must fill at least one of them.
static_assert(kPoints >= 32, "at least one vector of the widest version");

namespace {

// The codes follow the block header "#41000".
bool CurvePlain(const uint8_t* reply, size_t received, uint16_t* samples) {
    return CodesToSamples(reply, received, kBlockHeader, kPoints, samples);
}

#if ZVDS_HAVE_AVX2
ZVDS_AVX2 bool CurveAvx2(const uint8_t* reply, size_t received, uint16_t* samples) {
    return CodesToSamplesAvx2(reply, received, kBlockHeader, kPoints, samples);
}
#endif

#if ZVDS_HAVE_AVX512
ZVDS_AVX512 bool CurveAvx512(const uint8_t* reply, size_t received, uint16_t* samples) {
    return CodesToSamplesAvx512(reply, received, kBlockHeader, kPoints, samples);
}
#endif

}  // namespace

// ZVDS_DISPATCH_512 chooses among the three at run time; they are listed widest first.
ZVDS_DISPATCH_512(bool, ConvertCurve, (const uint8_t* reply, size_t received, uint16_t* samples),
                  (reply, received, samples), CurveAvx512, CurveAvx2, CurvePlain)

}  // namespace tds300
}  // namespace zvds
