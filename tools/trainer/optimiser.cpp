// Adam: the update of the weights from the accumulated gradients, row by
// row for the first layer (only the rows a batch used), with the clipping
// that keeps every weight exportable.
#include "tools/trainer/optimiser.h"

#include <algorithm>
#include <cmath>

#include "tools/trainer/float_lanes.h"
#include "tools/trainer/trainer.h"

namespace trainer {

namespace {

namespace fl = float_lanes;
using fl::Floats;
using fl::LANES;

struct AdamCoefficients {
    float beta1, beta2, rate, epsilon;
};

// One Adam update of n values (n a multiple of 8), keeping |w| <= clip.
void adam_update(float* w, float* m, float* v, const float* g, int n, const AdamCoefficients& c, float clip) {
    const Floats b1 = fl::splat(c.beta1), b1c = fl::splat(1 - c.beta1);
    const Floats b2 = fl::splat(c.beta2), b2c = fl::splat(1 - c.beta2);
    const Floats rate = fl::splat(c.rate), eps = fl::splat(c.epsilon);
    const Floats high = fl::splat(clip), low = fl::splat(-clip);
    for (int i = 0; i < n; i += LANES) {
        const Floats grad = fl::load(g + i);
        const Floats mi = fl::mul_add(b1, fl::load(m + i), fl::mul(b1c, grad));
        const Floats vi = fl::mul_add(b2, fl::load(v + i), fl::mul(b2c, fl::mul(grad, grad)));
        const Floats update = fl::div(fl::mul(rate, mi), fl::add(fl::sqrt(vi), eps));
        const Floats wi = fl::sub(fl::load(w + i), update);
        fl::store(m + i, mi);
        fl::store(v + i, vi);
        fl::store(w + i, fl::min(fl::max(wi, low), high));
    }
}

// Adam's rate and epsilon with the bias correction of step t (t >= 1): the
// moments then act as if they had averaged t gradients, not started at zero.
AdamCoefficients coefficients_at(double t, float learning_rate, const TrainSettings& settings) {
    const double correction2 = std::sqrt(1 - std::pow(double(settings.beta2), t));
    return {settings.beta1, settings.beta2,
            float(learning_rate * correction2 / (1 - std::pow(double(settings.beta1), t))),
            float(settings.epsilon * correction2)};
}

void adam_scalar(float& w, float& m, float& v, float g, const AdamCoefficients& c, float clip) {
    m = c.beta1 * m + (1 - c.beta1) * g;
    v = c.beta2 * v + (1 - c.beta2) * g * g;
    w = std::clamp(w - c.rate * m / (std::sqrt(v) + c.epsilon), -clip, clip);
}

}  // namespace

OptimiserState::OptimiserState()
    : bucket_m(size_t(BUCKET_ROWS) * H, 0.0f),
      bucket_v(size_t(BUCKET_ROWS) * H, 0.0f),
      factor_m(size_t(FEATURES_PER_BUCKET) * H, 0.0f),
      factor_v(size_t(FEATURES_PER_BUCKET) * H, 0.0f),
      bias_m(H, 0.0f),
      bias_v(H, 0.0f),
      output_m(size_t(OUTPUT_BUCKET_COUNT) * 2 * H, 0.0f),
      output_v(size_t(OUTPUT_BUCKET_COUNT) * 2 * H, 0.0f),
      output_bias_m(OUTPUT_BUCKET_COUNT, 0.0f),
      output_bias_v(OUTPUT_BUCKET_COUNT, 0.0f),
      factor_steps(FEATURES_PER_BUCKET, 0),
      bucket_steps(BUCKET_ROWS, 0) {}

void Trainer::step_slice(int thread, float learning_rate) {
    // The dense arrays are stepped every batch; a first-layer row by its own
    // count (step() raises the counts once all threads are done).
    const AdamCoefficients c = coefficients_at(double(opt.steps), learning_rate, settings);
    const auto factor_c = [&](int f) {
        return coefficients_at(double(opt.factor_steps[f]) + 1, learning_rate, settings);
    };
    const auto bucket_c = [&](int row) {
        return coefficients_at(double(opt.bucket_steps[row]) + 1, learning_rate, settings);
    };
    const int j0 = slice_begin(thread), n = slice_size();
    constexpr float UNBOUNDED = 1e30f;

    // Rows without gradient in this batch are left as they are (their
    // moments are not decayed either): a rare king bucket then costs nothing.
    if (settings.factoriser_only) {
        for (int f = 0; f < FEATURES_PER_BUCKET; ++f) {
            if (!touched[f]) continue;
            const size_t o = size_t(f) * H + j0;
            adam_update(&net.factor_weights[o], &opt.factor_m[o], &opt.factor_v[o], &row_grad[o], n,
                        factor_c(f), FEATURE_WEIGHT_CLIP);
            std::fill_n(&row_grad[o], n, 0.0f);
            refresh_row(f, j0, n);
        }
    } else {
        FloatBuffer factor_grad(n);
        for (int f = 0; f < FEATURES_PER_BUCKET; ++f) {
            bool any = false;
            for (int b = 0; b < KING_BUCKET_COUNT; ++b) any |= touched[b * FEATURES_PER_BUCKET + f];
            if (!any) continue;
            // The factoriser's gradient is the sum of its rows' gradients in
            // every bucket.
            std::fill(factor_grad.begin(), factor_grad.end(), 0.0f);
            for (int b = 0; b < KING_BUCKET_COUNT; ++b) {
                if (!touched[b * FEATURES_PER_BUCKET + f]) continue;
                const float* g = &row_grad[(size_t(b) * FEATURES_PER_BUCKET + f) * H + j0];
                for (int j = 0; j < n; ++j) factor_grad[j] += g[j];
            }
            const size_t fo = size_t(f) * H + j0;
            float* factor = &net.factor_weights[fo];
            adam_update(factor, &opt.factor_m[fo], &opt.factor_v[fo], factor_grad.data(), n, factor_c(f),
                        UNBOUNDED);
            for (int b = 0; b < KING_BUCKET_COUNT; ++b) {
                const int row = b * FEATURES_PER_BUCKET + f;
                if (touched[row]) {
                    const size_t o = size_t(row) * H + j0;
                    float* w = &net.bucket_weights[o];
                    adam_update(w, &opt.bucket_m[o], &opt.bucket_v[o], &row_grad[o], n, bucket_c(row),
                                UNBOUNDED);
                    // The exported row is bucket + factoriser: clip that sum by
                    // taking the excess back out of the bucket row.
                    for (int j = 0; j < n; ++j)
                        w[j] = std::clamp(w[j] + factor[j], -FEATURE_WEIGHT_CLIP, FEATURE_WEIGHT_CLIP) -
                               factor[j];
                    std::fill_n(&row_grad[o], n, 0.0f);
                }
                refresh_row(row, j0, n);  // the factoriser moved under every bucket
            }
        }
    }
    adam_update(&net.feature_biases[j0], &opt.bias_m[j0], &opt.bias_v[j0], &bias_grad[j0], n, c,
                FEATURE_BIAS_CLIP);
    std::fill_n(&bias_grad[j0], n, 0.0f);
    for (int half = 0; half < OUTPUT_BUCKET_COUNT * 2; ++half) {
        const size_t o = size_t(half) * H + j0;
        adam_update(&net.output_weights[o], &opt.output_m[o], &opt.output_v[o], &output_grad[o], n, c,
                    OUTPUT_WEIGHT_CLIP);
        std::fill_n(&output_grad[o], n, 0.0f);
    }
    if (thread == 0)
        for (int b = 0; b < OUTPUT_BUCKET_COUNT; ++b) {
            adam_scalar(net.output_biases[b], opt.output_bias_m[b], opt.output_bias_v[b], output_bias_grad[b],
                        c, OUTPUT_BIAS_CLIP);
            output_bias_grad[b] = 0.0f;
        }
}

void Trainer::step(float learning_rate) {
    ++opt.steps;
    // Each thread steps and refreshes only its own slice (thread 0 also
    // the output biases), so no synchronisation is needed in between.
    pool.run([&](int t) {
        step_slice(t, learning_rate);
        refresh_slice(t, false);
    });
    if (settings.factoriser_only) {
        for (int f = 0; f < FEATURES_PER_BUCKET; ++f) opt.factor_steps[f] += touched[f];
    } else {
        for (int f = 0; f < FEATURES_PER_BUCKET; ++f) {
            bool any = false;
            for (int b = 0; b < KING_BUCKET_COUNT; ++b) {
                const int row = b * FEATURES_PER_BUCKET + f;
                opt.bucket_steps[row] += touched[row];
                any |= touched[row] != 0;
            }
            opt.factor_steps[f] += any;
        }
    }
    std::fill(touched.begin(), touched.end(), 0);
}

}  // namespace trainer
