#include "nnue/evaluate.h"

#include "core/position.h"
#include "core/simd.h"
#include "nnue/accumulator.h"

namespace {
using simd::LANES;
constexpr int VECTORS = HIDDEN_SIZE / LANES;
}  // namespace

int32_t output_layer(const int16_t* us, const int16_t* them, int bucket) {
    const int16_t* wu = output_weight_half(bucket, 0);
    const int16_t* wt = output_weight_half(bucket, 1);
    const simd::Vector16 zero = simd::splat16(0);
    const simd::Vector16 ceiling = simd::splat16(QA);
    simd::Vector32 total = simd::zero32();
    for (int i = 0; i < VECTORS; ++i) {
        // a * low16(a * w) in pairs of 32-bit lanes: a <= 255 and |w| <= 128
        // keep a * w inside 16 bits, so this is a^2 * w without widening.
        const int j = i * LANES;
        const simd::Vector16 a = simd::min16(simd::max16(simd::load(us + j), zero), ceiling);
        const simd::Vector16 c = simd::min16(simd::max16(simd::load(them + j), zero), ceiling);
        const simd::Vector16 aw = simd::mullo16(a, simd::load_unaligned(wu + j));
        const simd::Vector16 cw = simd::mullo16(c, simd::load_unaligned(wt + j));
        total = simd::add32(total, simd::madd16(aw, a));
        total = simd::add32(total, simd::madd16(cw, c));
    }
    // The 32-bit lanes wrap, so the order in which they are summed does not
    // change the result.
    const int32_t output = simd::sum32(total);
    // Signed 32-bit steps with wrap-around; both divisions truncate toward zero.
    int32_t r = output / QA + output_bias(bucket);
    r = int32_t(uint32_t(r) * uint32_t(EVAL_SCALE));
    return r / (QA * QB);
}

int32_t evaluate(const Position& pos, AccumulatorStack& stack) {
    const Accumulator& top = stack.top();
    if (top.needs_update) update_accumulators(stack);
    const Color us = pos.side_to_move;
    return output_layer(top.values[us], top.values[us ^ 1], output_bucket(popcount(pos.occupied)));
}
