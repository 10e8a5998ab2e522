// The data path: self-play game files loaded into memory as training
// positions, split into a training and a validation set by game, and the
// order in which each epoch takes them.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "tools/trainer/float_network.h"

namespace trainer {

struct LoadSettings {
    double validation_fraction = 0.02;  // share of games held out
    int max_score = 10000;  // positions with a larger |score| are dropped
    bool dedup = false;  // keep only the first copy of each position
    uint64_t max_positions = 0;  // stop after this many (0: no limit)
    bool quiet = false;  // no progress output
    // Games to leave out (hashes of their bytes, as in Dataset::game_hashes):
    // the games of a fixed validation set that may also lie among the
    // training files.
    const std::unordered_set<uint64_t>* excluded = nullptr;
};

struct Dataset {
    std::vector<PackedPosition> train, validation;
    uint64_t games = 0, dropped_score = 0, dropped_duplicates = 0, bad_games = 0, excluded_games = 0;
    std::unordered_set<uint64_t> game_hashes;  // of every game loaded
};

// Replays every game of the files (and directories) with the engine's move
// code. A game goes to the validation set when the hash of its bytes falls
// in the held-out share, so the split does not depend on file order.
// Returns false when no file could be read.
bool load_dataset(const std::vector<std::string>& paths, const LoadSettings& settings, Dataset& out);

// Fisher-Yates with a portable generator: the order of every epoch is a
// function of the seed and the epoch alone.
void shuffle_indices(std::vector<uint32_t>& indices, uint64_t seed);

}  // namespace trainer
