// The train command: the epochs of a run, their batches with the learning
// rate of each, progress, the logs, and the checkpoint and parameter block
// after every epoch.
#pragma once

#include "tools/trainer/command_line.h"

namespace trainer {

// Runs `trainer train` with the options read; the exit status.
int run_train(Options& o);

}  // namespace trainer
