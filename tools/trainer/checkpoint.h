// The network files of the trainer: checkpoints, from which a run resumes,
// and the engine's parameter blocks exported from a network.
#pragma once

#include <string>

#include "tools/trainer/float_network.h"
#include "tools/trainer/optimiser.h"

namespace trainer {

// A checkpoint: the float network, the optimiser state and the number of
// completed epochs. Written through a temporary file that takes the place of
// `path` only when all of it was written (tools/output/output_file.h); on a
// failure `error` (when given) says why.
bool save_checkpoint(const std::string& path, const FloatNetwork& net, const OptimiserState& opt, int epoch,
                     std::string* error = nullptr);
bool load_checkpoint(const std::string& path, FloatNetwork& net, OptimiserState* opt, int* epoch);

// Exports the network and writes its parameter block to `path`, printing
// what the export clipped (always with `verbose`); false, with a line on
// stderr, when the file cannot be written.
bool export_to(const FloatNetwork& net, const std::string& path, bool verbose);
// A network file given as a checkpoint or as a parameter block, as the
// engine's block; `net` receives the float weights of a checkpoint.
bool load_block(const std::string& path, NetworkParameters& block, FloatNetwork* net, bool* is_checkpoint);

}  // namespace trainer
