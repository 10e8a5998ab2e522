/*
 * Measures an exported parameter block with the integer evaluation and one fixed loss, so that
 * figures from different runs can be compared. Both entry points split the positions over threads,
 * evaluate them and build their targets through make_sample; yardstick_loss averages the losses,
 * and yardstick_fit passes outputs and targets to best_scale, which searches for the factor on the
 * outputs that lowers the loss most.
 */
#include "tools/trainer/yardstick.h"

#include <cmath>
#include <thread>

namespace trainer {

// Set explicitly even where they match the defaults, so changing the defaults of TrainSettings
// leaves the measure as it is.
TrainSettings yardstick_settings() {
    TrainSettings s;
    s.result_weight = 0.3f;
    s.score_scale = 400.0f;
    s.loss_power = 2.0f;
    return s;
}

double yardstick_loss(const NetworkParameters& block, const std::vector<PackedPosition>& positions,
                      int threads) {
    if (positions.empty()) return 0.0;
    const TrainSettings settings = yardstick_settings();
    std::vector<double> losses(positions.size());
    // Threads write separate ranges of the vector, and the sum is taken in order after the joins,
    // so the result does not depend on the thread count, which must be at least 1.
    auto work = [&](int t) {
        for (size_t i = positions.size() * t / threads; i < positions.size() * (t + 1) / threads; ++i) {
            // Back to network units, because sample_loss multiplies by EVAL_SCALE again: an
            // evaluation of 200 ends as sigmoid(200 / 400), about 0.62.
            const double y = double(quantised_evaluate(block, positions[i])) / EVAL_SCALE;
            losses[i] = sample_loss(y, make_sample(positions[i], settings).target, settings, nullptr);
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    work(0);
    for (std::thread& h : helpers) h.join();
    double total = 0;
    for (double l : losses) total += l;
    return total / positions.size();
}

ScaleFit best_scale(const std::vector<double>& outputs, const std::vector<float>& targets) {
    const TrainSettings settings = yardstick_settings();
    auto mean_loss = [&](double factor) {
        double total = 0;
        for (size_t i = 0; i < outputs.size(); ++i)
            total += sample_loss(factor * outputs[i], targets[i], settings, nullptr);
        return outputs.empty() ? 0.0 : total / outputs.size();
    };
    // Golden-section search on the logarithm of the factor: the loss of a
    // scaled prediction has a single minimum in any sensible range.
    const double golden = (std::sqrt(5.0) - 1) / 2;
    // The factor is confined to 0.25 to 4; a better one outside ends up at the nearer limit.
    double low = std::log(0.25), high = std::log(4.0);
    double a = high - golden * (high - low), b = low + golden * (high - low);
    double loss_a = mean_loss(std::exp(a)), loss_b = mean_loss(std::exp(b));
    // Each round keeps 0.618 of the interval and reuses one inner loss. On 0..1 the points are
    // 0.382 and 0.618; if the left is lower, it becomes the right point of 0..0.618 and just 0.236
    // is new. Sixty rounds leave a width near 1e-12. With no outputs all losses are 0 and the
    // factor drifts to 4.
    for (int i = 0; i < 60; ++i) {
        if (loss_a < loss_b) {
            high = b;
            b = a;
            loss_b = loss_a;
            a = high - golden * (high - low);
            loss_a = mean_loss(std::exp(a));
        } else {
            low = a;
            a = b;
            loss_a = loss_b;
            b = low + golden * (high - low);
            loss_b = mean_loss(std::exp(b));
        }
    }
    ScaleFit fit;
    fit.loss = mean_loss(1.0);
    fit.factor = std::exp((low + high) / 2);
    fit.fitted_loss = mean_loss(fit.factor);
    return fit;
}

ScaleFit yardstick_fit(const NetworkParameters& block, const std::vector<PackedPosition>& positions,
                       int threads) {
    const TrainSettings settings = yardstick_settings();
    // Keeping the outputs means one evaluation per position, although the search goes over them 64
    // times.
    std::vector<double> outputs(positions.size());
    std::vector<float> targets(positions.size());
    auto work = [&](int t) {
        for (size_t i = positions.size() * t / threads; i < positions.size() * (t + 1) / threads; ++i) {
            outputs[i] = double(quantised_evaluate(block, positions[i])) / EVAL_SCALE;
            targets[i] = make_sample(positions[i], settings).target;
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    work(0);
    for (std::thread& h : helpers) h.join();
    return best_scale(outputs, targets);
}

}  // namespace trainer
