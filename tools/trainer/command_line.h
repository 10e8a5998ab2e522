// The trainer's command line: the commands, their options and the checks
// that refuse a command line before any work (one line on stderr, status 2).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/trainer/dataset.h"
#include "tools/trainer/trainer.h"

namespace trainer {

struct Options {
    std::vector<std::string> data, fens, validation_data, nets;
    std::string out, resume, init, checkpoint, net, fens_file, engine;
    int epochs = 10, batch = 16384, threads = 2, lr_step = 0, batches = 20, count = 20, warmup = 0;
    double lr = 0.001, lr_final = 0.00001, lr_gamma = 0.3;
    uint64_t seed = 1;
    TrainSettings train;
    LoadSettings load;
};

// Reads the command ("train", "export", "loss", "eval" or "bench") and its
// options into `o` and returns the command; prints the usage and ends the
// program for --help, and ends it with status 2 on anything it cannot take.
std::string read_command_line(int argc, char** argv, Options& o);

}  // namespace trainer
