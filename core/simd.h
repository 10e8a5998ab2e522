// Integer vector lanes: one vector type per processor family and the few
// operations on 16-bit lanes that the accumulator updates, the output layer
// and the history halving are written in. Each operation means the same in
// every build (16-bit lanes wrap and never saturate, the shift is
// arithmetic, 32-bit sums wrap), so every build computes the same integers;
// only LANES, the number of 16-bit lanes per vector, differs.
//
// The family follows the compiler's target (QUILLFEN_ARCH in cmake/arch.cmake):
//   AVX-512 (x86-64-v4)  512-bit vectors, 32 lanes
//   AVX2    (x86-64-v3)  256-bit vectors, 16 lanes
//   SSE2    (x86-64)     128-bit vectors,  8 lanes
//   NEON    (aarch64)    128-bit vectors,  8 lanes
#pragma once

#include <cstdint>

#if defined(__AVX512BW__) || defined(__AVX2__) || defined(__SSE2__)
#include <immintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#else
#error "no vector lanes for this processor: see cmake/arch.cmake for the supported families"
#endif

namespace simd {

#if defined(__AVX512BW__)

using Vector16 = __m512i;  // 16-bit lanes
using Vector32 = __m512i;  // 32-bit lanes
constexpr int WIDTH = 64;  // bytes per vector

inline Vector16 load(const int16_t* p) { return _mm512_load_si512(p); }
inline Vector16 load_unaligned(const int16_t* p) { return _mm512_loadu_si512(p); }
inline void store(int16_t* p, Vector16 v) { _mm512_store_si512(p, v); }
inline void store_unaligned(int16_t* p, Vector16 v) { _mm512_storeu_si512(p, v); }
inline Vector16 splat16(int16_t x) { return _mm512_set1_epi16(x); }
inline Vector16 add16(Vector16 a, Vector16 b) { return _mm512_add_epi16(a, b); }
inline Vector16 sub16(Vector16 a, Vector16 b) { return _mm512_sub_epi16(a, b); }
inline Vector16 max16(Vector16 a, Vector16 b) { return _mm512_max_epi16(a, b); }
inline Vector16 min16(Vector16 a, Vector16 b) { return _mm512_min_epi16(a, b); }
inline Vector16 mullo16(Vector16 a, Vector16 b) { return _mm512_mullo_epi16(a, b); }
inline Vector16 halve16(Vector16 v) { return _mm512_srai_epi16(v, 1); }
inline Vector32 zero32() { return _mm512_setzero_si512(); }
inline Vector32 madd16(Vector16 a, Vector16 b) { return _mm512_madd_epi16(a, b); }
inline Vector32 add32(Vector32 a, Vector32 b) { return _mm512_add_epi32(a, b); }
inline int32_t sum32(Vector32 v) {
    // The zero-masking forms with every lane kept: GCC 12 warns about the
    // plain extractions, which hand it an undefined vector as a placeholder.
    const __m256i s = _mm256_add_epi32(_mm512_maskz_extracti64x4_epi64(0xF, v, 0),
                                       _mm512_maskz_extracti64x4_epi64(0xF, v, 1));
    __m128i t = _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0x4E));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
    return _mm_cvtsi128_si32(t);
}

#elif defined(__AVX2__)

using Vector16 = __m256i;
using Vector32 = __m256i;
constexpr int WIDTH = 32;

inline Vector16 load(const int16_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
inline Vector16 load_unaligned(const int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void store(int16_t* p, Vector16 v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
inline void store_unaligned(int16_t* p, Vector16 v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline Vector16 splat16(int16_t x) { return _mm256_set1_epi16(x); }
inline Vector16 add16(Vector16 a, Vector16 b) { return _mm256_add_epi16(a, b); }
inline Vector16 sub16(Vector16 a, Vector16 b) { return _mm256_sub_epi16(a, b); }
inline Vector16 max16(Vector16 a, Vector16 b) { return _mm256_max_epi16(a, b); }
inline Vector16 min16(Vector16 a, Vector16 b) { return _mm256_min_epi16(a, b); }
inline Vector16 mullo16(Vector16 a, Vector16 b) { return _mm256_mullo_epi16(a, b); }
inline Vector16 halve16(Vector16 v) { return _mm256_srai_epi16(v, 1); }
inline Vector32 zero32() { return _mm256_setzero_si256(); }
inline Vector32 madd16(Vector16 a, Vector16 b) { return _mm256_madd_epi16(a, b); }
inline Vector32 add32(Vector32 a, Vector32 b) { return _mm256_add_epi32(a, b); }
inline int32_t sum32(Vector32 v) {
    __m128i t = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0x4E));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
    return _mm_cvtsi128_si32(t);
}

#elif defined(__SSE2__)

using Vector16 = __m128i;
using Vector32 = __m128i;
constexpr int WIDTH = 16;

inline Vector16 load(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline Vector16 load_unaligned(const int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(int16_t* p, Vector16 v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline void store_unaligned(int16_t* p, Vector16 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline Vector16 splat16(int16_t x) { return _mm_set1_epi16(x); }
inline Vector16 add16(Vector16 a, Vector16 b) { return _mm_add_epi16(a, b); }
inline Vector16 sub16(Vector16 a, Vector16 b) { return _mm_sub_epi16(a, b); }
inline Vector16 max16(Vector16 a, Vector16 b) { return _mm_max_epi16(a, b); }
inline Vector16 min16(Vector16 a, Vector16 b) { return _mm_min_epi16(a, b); }
inline Vector16 mullo16(Vector16 a, Vector16 b) { return _mm_mullo_epi16(a, b); }
inline Vector16 halve16(Vector16 v) { return _mm_srai_epi16(v, 1); }
inline Vector32 zero32() { return _mm_setzero_si128(); }
inline Vector32 madd16(Vector16 a, Vector16 b) { return _mm_madd_epi16(a, b); }
inline Vector32 add32(Vector32 a, Vector32 b) { return _mm_add_epi32(a, b); }
inline int32_t sum32(Vector32 v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return _mm_cvtsi128_si32(v);
}

#else  // NEON

using Vector16 = int16x8_t;
using Vector32 = int32x4_t;
constexpr int WIDTH = 16;

// NEON loads and stores accept any alignment.
inline Vector16 load(const int16_t* p) { return vld1q_s16(p); }
inline Vector16 load_unaligned(const int16_t* p) { return vld1q_s16(p); }
inline void store(int16_t* p, Vector16 v) { vst1q_s16(p, v); }
inline void store_unaligned(int16_t* p, Vector16 v) { vst1q_s16(p, v); }
inline Vector16 splat16(int16_t x) { return vdupq_n_s16(x); }
inline Vector16 add16(Vector16 a, Vector16 b) { return vaddq_s16(a, b); }
inline Vector16 sub16(Vector16 a, Vector16 b) { return vsubq_s16(a, b); }
inline Vector16 max16(Vector16 a, Vector16 b) { return vmaxq_s16(a, b); }
inline Vector16 min16(Vector16 a, Vector16 b) { return vminq_s16(a, b); }
inline Vector16 mullo16(Vector16 a, Vector16 b) { return vmulq_s16(a, b); }
inline Vector16 halve16(Vector16 v) { return vshrq_n_s16(v, 1); }
inline Vector32 zero32() { return vdupq_n_s32(0); }
// Lane i = a[2i] * b[2i] + a[2i + 1] * b[2i + 1], as the x86 instruction:
// the full products of both halves, then the sums of neighbouring lanes.
inline Vector32 madd16(Vector16 a, Vector16 b) {
    return vpaddq_s32(vmull_s16(vget_low_s16(a), vget_low_s16(b)), vmull_high_s16(a, b));
}
inline Vector32 add32(Vector32 a, Vector32 b) { return vaddq_s32(a, b); }
inline int32_t sum32(Vector32 v) { return vaddvq_s32(v); }

#endif

// 16-bit lanes per vector.
constexpr int LANES = WIDTH / 2;

}  // namespace simd
