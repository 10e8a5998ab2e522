// The optimiser: Adam on every parameter array of the float network. Its
// state (two moments per weight and the step count) lives here; the step
// itself is Trainer::step (optimiser.cpp), which each thread runs on its own
// slice of the hidden neurons.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/trainer/float_network.h"

namespace trainer {

// Adam moments for every parameter array of the network.
struct OptimiserState {
    FloatBuffer bucket_m, bucket_v, factor_m, factor_v, bias_m, bias_v, output_m, output_v, output_bias_m,
        output_bias_v;
    uint64_t steps = 0;
    // First-layer rows are stepped only in the batches that use them, so
    // each row counts its own updates: its moments have seen that many
    // gradients, and their bias correction must use that count, not the
    // run's (a rare row's first update would otherwise come out about
    // three times the rate late in a run).
    std::vector<uint32_t> factor_steps, bucket_steps;

    OptimiserState();
};

}  // namespace trainer
