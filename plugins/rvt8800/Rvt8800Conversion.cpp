#include "Rvt8800Conversion.h"

#include "../Dispatch.h"

#if ZVDS_HAVE_AVX2
#include <immintrin.h>
#endif

namespace zvds {
namespace rvt8800 {

namespace {

bool BytesPlain(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < kBlockBytes) {
        return false;  // never take samples from bytes that did not arrive
    }
    for (size_t i = 0; i < kSamples; ++i) {
        const uint8_t* group = reply + 4 * i;
        samples[i] = static_cast<uint16_t>(4 * (group[0] + group[1] + group[2] + group[3]));
    }
    return true;
}

#if ZVDS_HAVE_AVX2
// Samples 0..15 from bytes 0..63: each byte x 4 and added to its neighbour
// (pmaddubsw, at most 2040 in 16 bits), the pairs added (pmaddwd, at most
// 4080 in 32 bits), packed back to 16 bits (no value is near saturation)
// and put back in order (the pack works within 128-bit lanes).
ZVDS_AVX2 inline void SixteenSamples(const uint8_t* bytes, uint16_t* samples) {
    const __m256i fours = _mm256_set1_epi8(4);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    const __m256i lowSums = _mm256_madd_epi16(_mm256_maddubs_epi16(low, fours), ones);
    const __m256i highSums = _mm256_madd_epi16(_mm256_maddubs_epi16(high, fours), ones);
    const __m256i packed = _mm256_packs_epi32(lowSums, highSums);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples),
                        _mm256_permute4x64_epi64(packed, 0xD8));
}

// 16 samples (64 bytes) at a time, 32 per round, the stores aligned
// (FirstAligned), the block read exactly.
ZVDS_AVX2 bool BytesAvx2(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < kBlockBytes) {
        return false;
    }
    static_assert(kSamples >= 16, "at least one vector");
    SixteenSamples(reply, samples);
    size_t i = FirstAligned(samples, 32);
    for (; i + 32 <= kSamples; i += 32) {
        SixteenSamples(reply + 4 * i, samples + i);
        SixteenSamples(reply + 4 * (i + 16), samples + i + 16);
    }
    for (; i + 16 <= kSamples; i += 16) {
        SixteenSamples(reply + 4 * i, samples + i);
    }
    SixteenSamples(reply + 4 * (kSamples - 16), samples + kSamples - 16);
    return true;
}
#endif

}  // namespace

ZVDS_DISPATCH(bool, ConvertBytes, (const uint8_t* reply, size_t received, uint16_t* samples),
              (reply, received, samples), BytesAvx2, BytesPlain)

}  // namespace rvt8800
}  // namespace zvds
