// The fixed yardstick: the loss of a network as the engine runs it (the
// integer evaluation of its parameter block) against one target that does
// not change with a run's settings, so that runs with different settings
// and networks of different generations compare on the same positions.
#pragma once

#include <vector>

#include "tools/trainer/float_network.h"
#include "tools/trainer/trainer.h"

namespace trainer {

// Target of the yardstick: 0.7 * sigmoid(score / 400) + 0.3 * result,
// squared error against sigmoid(evaluation / 400).
TrainSettings yardstick_settings();

// Mean yardstick loss of the block over the positions (0 when there are
// none), spread over `threads` threads; the sum is formed in position
// order, so it does not depend on the thread count.
double yardstick_loss(const NetworkParameters& block, const std::vector<PackedPosition>& positions,
                      int threads);

// The yardstick at the network's best-fitting scale: the evaluations
// multiplied by the factor that gives the lowest yardstick loss. Two networks
// whose evaluations differ only in spread score the same here, so a choice
// of training settings is judged apart from the scale it happens to give.
struct ScaleFit {
    double loss = 0;  // the plain yardstick (factor 1)
    double factor = 1;  // the best factor, within 0.25 .. 4
    double fitted_loss = 0;  // the yardstick at that factor
};
ScaleFit yardstick_fit(const NetworkParameters& block, const std::vector<PackedPosition>& positions,
                       int threads);

// The same fit on network outputs y (units of 400 cp) and targets directly.
ScaleFit best_scale(const std::vector<double>& outputs, const std::vector<float>& targets);

}  // namespace trainer
