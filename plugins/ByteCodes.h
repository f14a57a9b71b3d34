// One-byte instrument codes on the host's scale of 16 steps per code
// (0 ... 4080), as the families whose reply holds one-byte codes at a fixed
// place deliver them: the plain conversion, and its vector versions that the
// conversion files call from their own AVX2 and AVX-512 versions (Dispatch.h)
// with their offset and count.
//
// Every version reads exactly `count` codes from `offset` and writes exactly
// `count` samples, or nothing and false when the reply is too short. The
// vector versions need `count` to be at least one vector (16, or 32 for
// AVX-512).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Dispatch.h"

#if ZVDS_HAVE_AVX2
#include <immintrin.h>
#endif

namespace zvds {

inline uint16_t CodeToSample(uint8_t code) {
    return static_cast<uint16_t>(code << 4);
}

// Takes `count` codes starting at `offset` of a reply of which `received`
// bytes arrived. When the reply is too short nothing is written and the
// result is false: samples never come from bytes that did not arrive.
inline bool CodesToSamples(const uint8_t* reply, size_t received, size_t offset, size_t count,
                           uint16_t* samples) {
    if (received < offset || received - offset < count) {
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        samples[i] = CodeToSample(reply[offset + i]);
    }
    return true;
}

#if ZVDS_HAVE_AVX2
// Samples 0..15 from codes 0..15: each code widened straight from memory.
ZVDS_AVX2 inline void SixteenCodes(const uint8_t* codes, uint16_t* samples) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples),
                        _mm256_slli_epi16(_mm256_cvtepu8_epi16(bytes), 4));
}

// 16 codes at a time, 64 per round (unrolled by hand: a loop of single
// vectors runs up to half as fast), the stores aligned (FirstAligned); the
// first and last vectors are written unaligned, some samples twice alike.
ZVDS_AVX2 inline bool CodesToSamplesAvx2(const uint8_t* reply, size_t received, size_t offset,
                                         size_t count, uint16_t* samples) {
    if (received < offset || received - offset < count) {
        return false;
    }
    const uint8_t* codes = reply + offset;
    SixteenCodes(codes, samples);
    size_t i = FirstAligned(samples, 32);
    for (; i + 64 <= count; i += 64) {
        SixteenCodes(codes + i, samples + i);
        SixteenCodes(codes + i + 16, samples + i + 16);
        SixteenCodes(codes + i + 32, samples + i + 32);
        SixteenCodes(codes + i + 48, samples + i + 48);
    }
    for (; i + 16 <= count; i += 16) {
        SixteenCodes(codes + i, samples + i);
    }
    SixteenCodes(codes + count - 16, samples + count - 16);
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
ZVDS_AVX512 inline bool CodesToSamplesAvx512(const uint8_t* reply, size_t received, size_t offset,
                                             size_t count, uint16_t* samples) {
    if (received < offset || received - offset < count) {
        return false;
    }
    const uint8_t* codes = reply + offset;
    ThirtyTwoCodes(codes, samples);
    size_t i = FirstAligned(samples, 64);
    for (; i + 64 <= count; i += 64) {
        ThirtyTwoCodes(codes + i, samples + i);
        ThirtyTwoCodes(codes + i + 32, samples + i + 32);
    }
    for (; i + 32 <= count; i += 32) {
        ThirtyTwoCodes(codes + i, samples + i);
    }
    ThirtyTwoCodes(codes + count - 32, samples + count - 32);
    return true;
}
#endif

}  // namespace zvds
