// The benchmark: a fixed set of positions searched to a fixed depth, each
// from a fresh state. Its total node count is the search's behaviour
// signature (a change that claims not to alter the search must leave it
// unchanged); its nodes per second are the speed. The `bench` program and
// the engine's "bench" command both run it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int BENCH_DEFAULT_DEPTH = 14;
constexpr int BENCH_MAX_DEPTH = 126;
constexpr uint32_t BENCH_HASH_MIB = 16;

size_t bench_position_count();

struct SearchState;

struct BenchTotals {
    uint64_t nodes = 0;
    double seconds = 0;
    bool complete = false;  // false: a position was rejected (reported on stderr)
};

// Sets the table to BENCH_HASH_MIB, then for every position: sets it as the
// state's position, starts a new game (start_new_game), and searches it to
// `depth`, printing one line (index, nodes, score, best move, FEN). Ends with
// the totals, the last line being "<nodes> nodes <nps> nps" in plain digits,
// the line that testing frameworks read. Leaves the state and the table as
// the last search left them, the table at BENCH_HASH_MIB.
BenchTotals run_bench(SearchState& state, int depth);
