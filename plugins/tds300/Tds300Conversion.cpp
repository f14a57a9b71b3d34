#include "Tds300Conversion.h"

#include "../Dispatch.h"
#include "ByteCodes.h"

#if ZVDS_HAVE_AVX2
#include <immintrin.h>
#endif

namespace zvds {
namespace tds300 {

namespace {

bool CurvePlain(const uint8_t* reply, size_t received, uint16_t* samples) {
    return CodesToSamples(reply, received, kBlockHeader, kPoints, samples);
}

#if ZVDS_HAVE_AVX2
// Samples 0..15 from codes 0..15: each code widened to 16 bits straight from
// memory, then x 16.
ZVDS_AVX2 inline void SixteenCodes(const uint8_t* codes, uint16_t* samples) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples),
                        _mm256_slli_epi16(_mm256_cvtepu8_epi16(bytes), 4));
}

// CodesToSamples 16 codes at a time, 64 per round (unrolled by hand: a loop
// of single vectors runs up to half as fast), the stores aligned
// (FirstAligned), the points read exactly.
ZVDS_AVX2 bool CurveAvx2(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < kBlockHeader || received - kBlockHeader < kPoints) {
        return false;
    }
    static_assert(kPoints >= 16, "at least one vector");
    const uint8_t* codes = reply + kBlockHeader;
    SixteenCodes(codes, samples);
    size_t i = FirstAligned(samples, 32);
    for (; i + 64 <= kPoints; i += 64) {
        SixteenCodes(codes + i, samples + i);
        SixteenCodes(codes + i + 16, samples + i + 16);
        SixteenCodes(codes + i + 32, samples + i + 32);
        SixteenCodes(codes + i + 48, samples + i + 48);
    }
    for (; i + 16 <= kPoints; i += 16) {
        SixteenCodes(codes + i, samples + i);
    }
    SixteenCodes(codes + kPoints - 16, samples + kPoints - 16);
    return true;
}
#endif

#if ZVDS_HAVE_AVX512
// Samples 0..31 from codes 0..31, as SixteenCodes.
ZVDS_AVX512 inline void ThirtyTwoCodes(const uint8_t* codes, uint16_t* samples) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes));
    _mm512_storeu_si512(samples, _mm512_slli_epi16(_mm512_cvtepu8_epi16(bytes), 4));
}

// As the AVX2 version, 32 codes at a time: the conversion writes twice the
// bytes it reads, and 64-byte stores halve the stores.
ZVDS_AVX512 bool CurveAvx512(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < kBlockHeader || received - kBlockHeader < kPoints) {
        return false;
    }
    static_assert(kPoints >= 32, "at least one vector");
    const uint8_t* codes = reply + kBlockHeader;
    ThirtyTwoCodes(codes, samples);
    size_t i = FirstAligned(samples, 64);
    for (; i + 64 <= kPoints; i += 64) {
        ThirtyTwoCodes(codes + i, samples + i);
        ThirtyTwoCodes(codes + i + 32, samples + i + 32);
    }
    for (; i + 32 <= kPoints; i += 32) {
        ThirtyTwoCodes(codes + i, samples + i);
    }
    ThirtyTwoCodes(codes + kPoints - 32, samples + kPoints - 32);
    return true;
}
#endif

}  // namespace

ZVDS_DISPATCH_512(bool, ConvertCurve, (const uint8_t* reply, size_t received, uint16_t* samples),
                  (reply, received, samples), CurveAvx512, CurveAvx2, CurvePlain)

}  // namespace tds300
}  // namespace zvds
