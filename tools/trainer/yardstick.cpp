#include "tools/trainer/yardstick.h"

#include <thread>

namespace trainer {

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
    auto work = [&](int t) {
        for (size_t i = positions.size() * t / threads; i < positions.size() * (t + 1) / threads; ++i) {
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

}  // namespace trainer
