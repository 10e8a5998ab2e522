// The learning rate of every step of a run: cosine decay over all the
// run's batches (or steps every few epochs), with an optional linear warm-up.
#pragma once

#include <cstdint>

namespace trainer {

struct RateSchedule {
    double lr = 0.001;  // the rate at the first batch (after the warm-up)
    double lr_final = 0.00001;  // cosine: the rate at the run's last batch
    int lr_step = 0;  // > 0: instead, lr * lr_gamma^(epoch / lr_step), fixed within an epoch
    double lr_gamma = 0.3;
    int epochs = 1;
    int64_t batches_per_epoch = 1;
    // The first warmup_batches batches of the run climb linearly to the
    // schedule: batch i (from 0) gets (i + 1) / warmup_batches of its rate.
    // A fresh optimiser's first steps move every weight by about the rate,
    // which a fine-tuned network would feel in full.
    int64_t warmup_batches = 0;

    // The rate of batch `batch` (from 0) of epoch `epoch` (from 0).
    double rate(int epoch, int64_t batch) const;
};

}  // namespace trainer
