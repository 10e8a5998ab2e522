#include "nnue/evaluate.h"

#include <immintrin.h>

#include "core/position.h"
#include "nnue/accumulator.h"

namespace {
constexpr int LANES = 16;
constexpr int VECTORS = HIDDEN_SIZE / LANES;
}  // namespace

int32_t output_layer(const int16_t* us, const int16_t* them, int bucket) {
    const __m256i* u = reinterpret_cast<const __m256i*>(us);
    const __m256i* t = reinterpret_cast<const __m256i*>(them);
    const __m256i* wu = reinterpret_cast<const __m256i*>(output_weight_half(bucket, 0));
    const __m256i* wt = reinterpret_cast<const __m256i*>(output_weight_half(bucket, 1));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ceiling = _mm256_set1_epi16(QA);
    __m256i total = _mm256_setzero_si256();
    for (int i = 0; i < VECTORS; ++i) {
        // a * low16(a * w) in pairs of 32-bit lanes: a <= 255 and |w| <= 128
        // keep a * w inside 16 bits, so this is a^2 * w without widening.
        const __m256i a = _mm256_min_epi16(_mm256_max_epi16(_mm256_load_si256(u + i), zero), ceiling);
        const __m256i c = _mm256_min_epi16(_mm256_max_epi16(_mm256_load_si256(t + i), zero), ceiling);
        const __m256i aw = _mm256_mullo_epi16(a, _mm256_loadu_si256(wu + i));
        const __m256i cw = _mm256_mullo_epi16(c, _mm256_loadu_si256(wt + i));
        total = _mm256_add_epi32(total, _mm256_madd_epi16(aw, a));
        total = _mm256_add_epi32(total, _mm256_madd_epi16(cw, c));
    }
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    const int32_t output = _mm_cvtsi128_si32(sum);
    // Signed 32-bit steps with wrap-around; both divisions truncate toward zero.
    int32_t r = output / QA + output_bias(bucket);
    r = int32_t(uint32_t(r) * uint32_t(EVAL_SCALE));
    return r / (QA * QB);
}

int32_t evaluate() {
    const Accumulator& top = accumulator_stack[accumulator_count - 1];
    if (top.needs_update) update_accumulators();
    const Color us = position.side_to_move;
    return output_layer(top.values[us], top.values[us ^ 1], output_bucket(popcount(position.occupied)));
}
