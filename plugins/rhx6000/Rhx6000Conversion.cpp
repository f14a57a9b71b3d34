/*
 * Turns the RHX6000 reply into samples by handing all 1024 bytes, from offset 0, to the shared
 * code-to-sample routines, with an AVX-512, an AVX2 and a plain version that ZVDS_DISPATCH_512
 * combines under ConvertWaveform.
 */
#include "Rhx6000Conversion.h"

#include "../ByteCodes.h"

namespace zvds {
namespace rhx6000 {

// The AVX-512 version works in vectors of 32 points, so the record must hold at least one.
static_assert(kPoints >= 32, "at least one vector of the widest version");

namespace {

// The reply is the codes.
bool WaveformPlain(const uint8_t* reply, size_t received, uint16_t* samples) {
    return CodesToSamples(reply, received, 0, kPoints, samples);
}

#if ZVDS_HAVE_AVX2
ZVDS_AVX2 bool WaveformAvx2(const uint8_t* reply, size_t received, uint16_t* samples) {
    return CodesToSamplesAvx2(reply, received, 0, kPoints, samples);
}
#endif

#if ZVDS_HAVE_AVX512
ZVDS_AVX512 bool WaveformAvx512(const uint8_t* reply, size_t received, uint16_t* samples) {
    return CodesToSamplesAvx512(reply, received, 0, kPoints, samples);
}
#endif

}  // namespace

ZVDS_DISPATCH_512(bool, ConvertWaveform, (const uint8_t* reply, size_t received, uint16_t* samples),
                  (reply, received, samples), WaveformAvx512, WaveformAvx2, WaveformPlain)

}  // namespace rhx6000
}  // namespace zvds
