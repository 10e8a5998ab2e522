// SplitMix64, the small generator behind every reproducible stream of the
// engine and its tools: the seeds of datagen's workers and of "genfens"
// (search/random_start.cpp), the weight pattern of the bootstrap network
// (tools/netbuild), and the trainer's initial weights and shuffling. Its
// outputs are fixed for good: game files, the bootstrap network and trained
// networks depend on them. Header-only, as netbuild links no engine library.
#pragma once

#include <cstdint>

// The increment of the generator's state (2^64 divided by the golden ratio).
constexpr uint64_t SPLITMIX64_GAMMA = 0x9E3779B97F4A7C15ULL;

// The output function: a bijective mix of all 64 bits of `z`.
constexpr uint64_t splitmix64_mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

struct SplitMix64 {
    uint64_t state;
    // The state steps by the increment; the output is the mix of the new state.
    constexpr uint64_t next() { return splitmix64_mix(state += SPLITMIX64_GAMMA); }
};
