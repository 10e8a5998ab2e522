// The commands besides train: export a checkpoint, the yardstick of network
// files (loss), evaluations of positions next to an engine's (eval), and the
// training speed (bench).
#pragma once

#include "tools/trainer/command_line.h"

namespace trainer {

// Each runs its command with the options read and returns the exit status.
int run_export(Options& o);
int run_loss(Options& o);
int run_eval(Options& o);
int run_bench(Options& o);

}  // namespace trainer
