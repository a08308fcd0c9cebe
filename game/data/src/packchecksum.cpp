#include "packchecksum.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kelvane_lib {

namespace {

constexpr uint32_t kBase = 65521;
// The longest run whose byte-at-a-time sums stay within 32 bits before they are reduced.
constexpr size_t kScalarRun = 5552;

void SumBytes(uint32_t& a, uint32_t& b, const uint8_t* p, size_t n)
{
    while (n > 0) {
        const size_t run = std::min(n, kScalarRun);
        for (size_t i = 0; i < run; ++i) {
            a += p[i];
            b += a;
        }
        a %= kBase;
        b %= kBase;
        p += run;
        n -= run;
    }
}

#if defined(__SSE2__)
// Steps of 16 bytes per reduction; the 64-bit lanes and the weighted 32-bit lanes hold far more.
constexpr size_t kVectorSteps = 4096;

// Over k steps from sums (a, b): a grows by the byte sum; b by 16k times a, by 16 times the byte sums
// of the steps before each step, added up, and by every step's bytes weighted 16 down to 1.
void SumVectors(uint32_t& a, uint32_t& b, const uint8_t*& p, size_t& n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (n >= 16) {
        const size_t steps = std::min(n / 16, kVectorSteps);
        __m128i sums = zero;     // two 64-bit lanes of byte sums
        __m128i before = zero;   // the sums before each step, added up
        __m128i weighted = zero; // four 32-bit lanes
        for (size_t i = 0; i < steps; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            before = _mm_add_epi64(before, sums);
            sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
        }
        alignas(16) uint64_t s[2], q[2];
        alignas(16) uint32_t w[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(s), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(q), before);
        _mm_store_si128(reinterpret_cast<__m128i*>(w), weighted);
        const uint64_t bytes = 16 * steps;
        const uint64_t weights = uint64_t(w[0]) + w[1] + w[2] + w[3];
        b = static_cast<uint32_t>((b + bytes * a + 16 * (q[0] + q[1]) + weights) % kBase);
        a = static_cast<uint32_t>((a + s[0] + s[1]) % kBase);
        p += bytes;
        n -= bytes;
    }
}
#endif

} // namespace

uint32_t PackAdler32(uint32_t adler, const uint8_t* data, size_t size)
{
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    if (data) {
#if defined(__SSE2__)
        SumVectors(a, b, data, size);
#endif
        SumBytes(a, b, data, size);
    }
    return b << 16 | a;
}

} // namespace Kelvane_lib
