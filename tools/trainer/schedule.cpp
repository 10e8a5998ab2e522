#include "tools/trainer/schedule.h"

#include <cmath>

namespace trainer {

double RateSchedule::rate(int epoch, int64_t batch) const {
    const int64_t step = int64_t(epoch) * batches_per_epoch + batch;
    double value;
    if (lr_step > 0) {
        value = lr * std::pow(lr_gamma, epoch / lr_step);
    } else {
        // The rate falls with every batch, from lr at the first to lr_final
        // at the last of the whole run.
        const int64_t last = int64_t(epochs) * batches_per_epoch - 1;
        const double progress = last > 0 ? double(step) / double(last) : 0.0;
        value = lr_final + 0.5 * (lr - lr_final) * (1 + std::cos(M_PI * progress));
    }
    if (step < warmup_batches) value *= double(step + 1) / double(warmup_batches);
    return value;
}

}  // namespace trainer
