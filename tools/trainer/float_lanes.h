// Eight float lanes for the trainer's inner loops. The AVX2 and AVX-512
// builds hold them in one 256-bit register, the SSE2 and NEON builds in two
// 128-bit halves. The width is the same in every build, so the trainer's
// tiles and the order of every sum are too (the horizontal sum adds the
// lanes in one fixed order). A build whose processor has no fused
// multiply-add (SSE2) rounds the product on its own, and the compiler may
// fuse scalar expressions where the processor can: trained weights can
// differ in their last bits from build to build, so nets/LINEAGE.md names
// the build that trained each network.
#pragma once

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#else
#error "no float lanes for this processor: see cmake/arch.cmake for the supported families"
#endif

namespace float_lanes {

constexpr int LANES = 8;  // the pointers of load and store are 32-byte aligned

#if defined(__AVX2__) && defined(__FMA__)

using Floats = __m256;

inline Floats load(const float* p) { return _mm256_load_ps(p); }
inline void store(float* p, Floats v) { _mm256_store_ps(p, v); }
inline Floats splat(float x) { return _mm256_set1_ps(x); }
inline Floats add(Floats a, Floats b) { return _mm256_add_ps(a, b); }
inline Floats sub(Floats a, Floats b) { return _mm256_sub_ps(a, b); }
inline Floats mul(Floats a, Floats b) { return _mm256_mul_ps(a, b); }
inline Floats div(Floats a, Floats b) { return _mm256_div_ps(a, b); }
inline Floats min(Floats a, Floats b) { return _mm256_min_ps(a, b); }
inline Floats max(Floats a, Floats b) { return _mm256_max_ps(a, b); }
inline Floats sqrt(Floats a) { return _mm256_sqrt_ps(a); }
// a * b + c, rounded once.
inline Floats mul_add(Floats a, Floats b, Floats c) { return _mm256_fmadd_ps(a, b, c); }
// To the nearest integer, ties to even.
inline Floats round_even(Floats a) {
    return _mm256_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}
// v in the lanes where a < b, 0 elsewhere.
inline Floats keep_below(Floats v, Floats a, Floats b) {
    return _mm256_and_ps(v, _mm256_cmp_ps(a, b, _CMP_LT_OQ));
}
// ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7))
inline float sum(Floats v) {
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

#elif defined(__SSE2__)

struct Floats {
    __m128 lo, hi;
};

inline Floats load(const float* p) { return {_mm_load_ps(p), _mm_load_ps(p + 4)}; }
inline void store(float* p, Floats v) {
    _mm_store_ps(p, v.lo);
    _mm_store_ps(p + 4, v.hi);
}
inline Floats splat(float x) { return {_mm_set1_ps(x), _mm_set1_ps(x)}; }
inline Floats add(Floats a, Floats b) { return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
inline Floats sub(Floats a, Floats b) { return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }
inline Floats mul(Floats a, Floats b) { return {_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)}; }
inline Floats div(Floats a, Floats b) { return {_mm_div_ps(a.lo, b.lo), _mm_div_ps(a.hi, b.hi)}; }
inline Floats min(Floats a, Floats b) { return {_mm_min_ps(a.lo, b.lo), _mm_min_ps(a.hi, b.hi)}; }
inline Floats max(Floats a, Floats b) { return {_mm_max_ps(a.lo, b.lo), _mm_max_ps(a.hi, b.hi)}; }
inline Floats sqrt(Floats a) { return {_mm_sqrt_ps(a.lo), _mm_sqrt_ps(a.hi)}; }
// a * b + c; without fused multiply-add the product is rounded first.
inline Floats mul_add(Floats a, Floats b, Floats c) { return add(mul(a, b), c); }
// The conversion rounds ties to even (the default rounding mode); values of
// magnitude 2^23 and more are integers already and stay as they are, and
// the sign bit is kept so that -0.4 rounds to -0 as it does elsewhere.
inline __m128 round_even(__m128 a) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 big = _mm_cmpge_ps(_mm_andnot_ps(sign, a), _mm_set1_ps(8388608.0f));
    const __m128 rounded = _mm_or_ps(_mm_cvtepi32_ps(_mm_cvtps_epi32(a)), _mm_and_ps(sign, a));
    return _mm_or_ps(_mm_and_ps(big, a), _mm_andnot_ps(big, rounded));
}
inline Floats round_even(Floats a) { return {round_even(a.lo), round_even(a.hi)}; }
inline Floats keep_below(Floats v, Floats a, Floats b) {
    return {_mm_and_ps(v.lo, _mm_cmplt_ps(a.lo, b.lo)), _mm_and_ps(v.hi, _mm_cmplt_ps(a.hi, b.hi))};
}
inline float sum(Floats v) {
    __m128 s = _mm_add_ps(v.lo, v.hi);
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(s);
}

#else  // NEON

struct Floats {
    float32x4_t lo, hi;
};

inline Floats load(const float* p) { return {vld1q_f32(p), vld1q_f32(p + 4)}; }
inline void store(float* p, Floats v) {
    vst1q_f32(p, v.lo);
    vst1q_f32(p + 4, v.hi);
}
inline Floats splat(float x) { return {vdupq_n_f32(x), vdupq_n_f32(x)}; }
inline Floats add(Floats a, Floats b) { return {vaddq_f32(a.lo, b.lo), vaddq_f32(a.hi, b.hi)}; }
inline Floats sub(Floats a, Floats b) { return {vsubq_f32(a.lo, b.lo), vsubq_f32(a.hi, b.hi)}; }
inline Floats mul(Floats a, Floats b) { return {vmulq_f32(a.lo, b.lo), vmulq_f32(a.hi, b.hi)}; }
inline Floats div(Floats a, Floats b) { return {vdivq_f32(a.lo, b.lo), vdivq_f32(a.hi, b.hi)}; }
inline Floats min(Floats a, Floats b) { return {vminq_f32(a.lo, b.lo), vminq_f32(a.hi, b.hi)}; }
inline Floats max(Floats a, Floats b) { return {vmaxq_f32(a.lo, b.lo), vmaxq_f32(a.hi, b.hi)}; }
inline Floats sqrt(Floats a) { return {vsqrtq_f32(a.lo), vsqrtq_f32(a.hi)}; }
inline Floats mul_add(Floats a, Floats b, Floats c) {
    return {vfmaq_f32(c.lo, a.lo, b.lo), vfmaq_f32(c.hi, a.hi, b.hi)};
}
inline Floats round_even(Floats a) { return {vrndnq_f32(a.lo), vrndnq_f32(a.hi)}; }
inline float32x4_t keep_below(float32x4_t v, float32x4_t a, float32x4_t b) {
    return vreinterpretq_f32_u32(vandq_u32(vreinterpretq_u32_f32(v), vcltq_f32(a, b)));
}
inline Floats keep_below(Floats v, Floats a, Floats b) {
    return {keep_below(v.lo, a.lo, b.lo), keep_below(v.hi, a.hi, b.hi)};
}
inline float sum(Floats v) {
    const float32x4_t s = vaddq_f32(v.lo, v.hi);
    const float32x2_t t = vadd_f32(vget_low_f32(s), vget_high_f32(s));
    return vget_lane_f32(t, 0) + vget_lane_f32(t, 1);
}

#endif

}  // namespace float_lanes
