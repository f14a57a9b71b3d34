#include "LeCroyConversion.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "../Dispatch.h"
#include "Messages.h"

#if ZVDS_HAVE_AVX2
#include <immintrin.h>
#endif

namespace zvds {
namespace lc9350 {

namespace {

// Fields of the WAVEDESC descriptor, counted from the start of the block
// contents; both are stored most significant byte first.
constexpr size_t kDescriptorLengthAt = 36;  // WAVE_DESCRIPTOR: bytes before the points
constexpr size_t kPointCountAt = 116;       // WAVE_ARRAY_COUNT
constexpr size_t kFieldsEnd = kPointCountAt + 4;
constexpr size_t kBytesPerPoint = 2;
constexpr size_t kGroupBytes = kPointsPerSample * kBytesPerPoint;
static_assert(kGroupBytes == 3 * sizeof(uint64_t), "a group is three words");

uint32_t BigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

uint64_t Word(const uint8_t* p) {
    uint64_t word = 0;
    memcpy(&word, p, sizeof(word));
    return word;
}

// The first bytes of the four points in a word, top bit inverted, one per
// 16-bit lane.
uint64_t FirstBytes(uint64_t word, unsigned shift) {
    return ((word >> shift) ^ 0x0080008000800080ull) & 0x00FF00FF00FF00FFull;
}

bool LittleEndian() {
    const uint16_t probe = 1;
    uint8_t first = 0;
    memcpy(&first, &probe, 1);
    return first == 1;
}

// Sample s = floor(16 x mean) = 4 x sum / 3 of group s, for `groups` full
// groups of twelve points (24 bytes each) from `data`.
void FullGroupsPlain(const uint8_t* data, size_t groups, uint16_t* samples) {
    // A full group is 24 bytes: three 8-byte words, each holding four points.
    // The first bytes of the points are summed in four 16-bit lanes at once
    // (at most 3 x 255 per lane), then the lanes are added together.
    const unsigned shift = LittleEndian() ? 0 : 8;  // where the first byte of a lane sits
    for (size_t s = 0; s < groups; ++s) {
        const uint8_t* group = data + s * kGroupBytes;
        // Three loads of eight bytes, not one of 24: the compiler vectorizes these.
        uint64_t lanes = FirstBytes(Word(group), shift);
        lanes += FirstBytes(Word(group + 8), shift);
        lanes += FirstBytes(Word(group + 16), shift);
        lanes += lanes >> 32;
        lanes += lanes >> 16;
        const uint32_t sum = static_cast<uint32_t>(lanes & 0xFFFF);
        samples[s] = static_cast<uint16_t>((4 * sum) / 3);
    }
}

#if ZVDS_HAVE_AVX2
// The codes of the four points in each 64-bit lane of 32 bytes, summed:
// psadbw adds the eight bytes of a lane, here the first bytes of the points
// with their top bit inverted and the second bytes masked to zero.
ZVDS_AVX2 inline __m256i LaneSums(const uint8_t* data) {
    const __m256i points = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    const __m256i codes = _mm256_and_si256(_mm256_xor_si256(points, _mm256_set1_epi16(0x0080)),
                                           _mm256_set1_epi16(0x00FF));
    return _mm256_sad_epu8(codes, _mm256_setzero_si256());
}

// The lane sums of the same 32 bytes of four consecutive sets of four groups
// (96 bytes apart), set t in the 16-bit field t of each 64-bit lane.
ZVDS_AVX2 inline __m256i FourSets(const uint8_t* data) {
    constexpr size_t kSetBytes = 4 * kGroupBytes;
    const __m256i low =
        _mm256_or_si256(LaneSums(data), _mm256_slli_epi64(LaneSums(data + kSetBytes), 16));
    const __m256i high = _mm256_or_si256(_mm256_slli_epi64(LaneSums(data + 2 * kSetBytes), 32),
                                         _mm256_slli_epi64(LaneSums(data + 3 * kSetBytes), 48));
    return _mm256_or_si256(low, high);
}

// Sixteen groups (384 bytes, twelve loads of 32 bytes) at a time. Four
// groups are 96 bytes, three loads a, b, c with the lane sums q0..q3,
// q4..q7, q8..q11; group g of the four takes q3g, q3g+1, q3g+2. The lane
// sums (each at most 4 x 255) of four such sets are put side by side in the
// 16-bit fields of each lane (FourSets), and one pass of blends and 64-bit
// permutes adds the right three lanes for all four sets at once:
//   (a0 c1 b2 a3) -> (a0 a3 b2 c1)
//   (b0 a1 c2 b3) -> (a1 b0 b3 c2)
//   (c0 b1 a2 c3) -> (a2 b1 c0 c3)
//   sum:              q0+q1+q2, q3+q4+q5, q6+q7+q8, q9+q10+q11
// Field t of lane j then holds the sum of group 4t + j (at most 3060: no
// field carries into the next); a byte shuffle within 128-bit lanes and a
// 32-bit permute put the sixteen sums in order. 4 x sum / 3 is
// (4 x sum x 43691) >> 17, exact for every value below 2^17. The groups left
// over go the plain way. Reads the groups' bytes and nothing else.
ZVDS_AVX2 void FullGroupsAvx2(const uint8_t* data, size_t groups, uint16_t* samples) {
    // Lanes 0 and 1 hold the sums of groups (0 4 8 12) (1 5 9 13), lanes 2
    // and 3 (2 6 10 14) (3 7 11 15): the shuffle makes pairs (0 1) (4 5) (8 9)
    // (12 13) | (2 3) (6 7) (10 11) (14 15), the permute puts them in order.
    const __m256i pairs = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                           0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i third = _mm256_set1_epi16(static_cast<short>(43691));
    size_t s = 0;
    for (; s + 16 <= groups; s += 16) {
        const uint8_t* at = data + s * kGroupBytes;
        const __m256i a = FourSets(at);
        const __m256i b = FourSets(at + 32);
        const __m256i c = FourSets(at + 64);
        const __m256i x = _mm256_permute4x64_epi64(
            _mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x30), c, 0x0C), 0x6C);
        const __m256i y = _mm256_permute4x64_epi64(
            _mm256_blend_epi32(_mm256_blend_epi32(b, a, 0x0C), c, 0x30), 0xB1);
        const __m256i z = _mm256_permute4x64_epi64(
            _mm256_blend_epi32(_mm256_blend_epi32(c, b, 0x0C), a, 0x30), 0xC6);
        const __m256i sums = _mm256_add_epi64(_mm256_add_epi64(x, y), z);
        const __m256i ordered =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(sums, pairs), order);
        const __m256i scaled =
            _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(ordered, 2), third), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + s), scaled);
    }
    FullGroupsPlain(data + s * kGroupBytes, groups - s, samples + s);
}
#endif

ZVDS_DISPATCH(void, SumFullGroups, (const uint8_t* data, size_t groups, uint16_t* samples),
              (data, groups, samples), FullGroupsAvx2, FullGroupsPlain)

}  // namespace

int32_t ConvertWaveformReply(const uint8_t* reply, size_t received, uint16_t* samples) {
    // Everything is checked against the bytes received before the samples
    // are touched, so that a bad reply leaves the host's buffer as it was.
    if (reply == nullptr || received == 0) {
        return kMsgBadResponse;
    }
    const void* hashAt = memchr(reply, '#', received);
    if (hashAt == nullptr) {
        return kMsgBadResponse;
    }
    const size_t hash = static_cast<size_t>(static_cast<const uint8_t*>(hashAt) - reply);
    if (hash + 1 >= received || reply[hash + 1] < '0' || reply[hash + 1] > '9') {
        return kMsgBadResponse;
    }
    // "#", the digit n, n length digits (not needed), then the contents.
    const size_t start = hash + 2 + static_cast<size_t>(reply[hash + 1] - '0');
    if (start > received || received - start < kFieldsEnd) {
        return kMsgBadResponse;
    }
    const uint8_t* block = reply + start;
    const size_t available = received - start;
    const uint32_t descriptorLength = BigEndian32(block + kDescriptorLengthAt);
    const int32_t count = static_cast<int32_t>(BigEndian32(block + kPointCountAt));
    if (descriptorLength > available || count < 0) {
        return kMsgBadResponse;
    }
    // More points than asked for: the first ones fill the samples, the rest
    // are ignored.
    const size_t points = std::min(static_cast<size_t>(count), static_cast<size_t>(kMaxPoints));
    if ((available - descriptorLength) / kBytesPerPoint < points) {
        return kMsgBadResponse;
    }

    std::fill(samples, samples + kSamples, uint16_t{0});
    if (count == 0) {
        return kMsgNoSuchChannel;
    }
    // Only the first byte of each point counts: a signed code, made 0..255 by
    // inverting its top bit. Twelve codes give floor(16 x mean); a last,
    // incomplete group keeps its plain sum.
    const uint8_t* data = block + descriptorLength;
    const size_t fullGroups = points / kPointsPerSample;
    SumFullGroups(data, fullGroups, samples);
    const size_t rest = points - fullGroups * kPointsPerSample;
    if (rest > 0) {
        const uint8_t* group = data + fullGroups * kGroupBytes;
        uint32_t sum = 0;
        for (size_t k = 0; k < rest; ++k) {
            sum += group[k * kBytesPerPoint] ^ 0x80u;
        }
        samples[fullGroups] = static_cast<uint16_t>(sum);
    }
    return 0;
}

}  // namespace lc9350
}  // namespace zvds
