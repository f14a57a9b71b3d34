#include "Rhx4402Conversion.h"

#include <cstring>

#include "../Dispatch.h"

#if ZVDS_HAVE_AVX2
#include <immintrin.h>
#endif

namespace zvds {
namespace rhx4402 {

namespace {

bool WordsPlain(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < kBlockBytes) {
        return false;  // never take samples from bytes that did not arrive
    }
    // The words come most significant byte first; on a little-endian host a
    // byte swap of each word, which the compiler vectorises.
    for (size_t i = 0; i < kSamples; ++i) {
        uint16_t word;
        memcpy(&word, reply + 2 * i, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        samples[i] = word;
#else
        samples[i] = static_cast<uint16_t>((word << 8) | (word >> 8));
#endif
    }
    return true;
}

#if ZVDS_HAVE_AVX2
// Words 0..15, each with its two bytes swapped.
ZVDS_AVX2 inline void SixteenWords(const uint8_t* words, uint16_t* samples) {
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,  //
                                          1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples), _mm256_shuffle_epi8(bytes, swap));
}

// 16 words at a time, 64 per round (unrolled by hand: a loop of single
// vectors runs slower), the stores aligned (FirstAligned), the block read
// exactly.
ZVDS_AVX2 bool WordsAvx2(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (received < kBlockBytes) {
        return false;
    }
    static_assert(kSamples >= 16, "at least one vector");
    SixteenWords(reply, samples);
    size_t i = FirstAligned(samples, 32);
    for (; i + 64 <= kSamples; i += 64) {
        SixteenWords(reply + 2 * i, samples + i);
        SixteenWords(reply + 2 * (i + 16), samples + i + 16);
        SixteenWords(reply + 2 * (i + 32), samples + i + 32);
        SixteenWords(reply + 2 * (i + 48), samples + i + 48);
    }
    for (; i + 16 <= kSamples; i += 16) {
        SixteenWords(reply + 2 * i, samples + i);
    }
    SixteenWords(reply + 2 * (kSamples - 16), samples + kSamples - 16);
    return true;
}
#endif

}  // namespace

ZVDS_DISPATCH(bool, ConvertWords, (const uint8_t* reply, size_t received, uint16_t* samples),
              (reply, received, samples), WordsAvx2, WordsPlain)

}  // namespace rhx4402
}  // namespace zvds
