// The search of one move under node limits, as self-play plays its moves
// and checks its start positions: iterative deepening on a search state's
// position, silent, with a hard node cap and two rules that keep an
// iteration from starting when it is unlikely to end below the cap.
#pragma once

#include <cstdint>

#include "core/types.h"

struct SearchState;

struct MoveLimits {
    uint32_t hard_nodes = 0;  // the iteration under way is cut here and thrown away (0: no cap)
    uint32_t soft_nodes = 0;  // no iteration starts once this many nodes are spent (0: off)
    // Nor one whose cost, predicted as the last iteration's nodes times
    // growth_percent / 100, would carry the search past hard_nodes (0: off).
    uint32_t growth_percent = 0;
    int depth = 64;  // the last iteration
};

struct MoveSearch {
    Move move = 0;
    int score = 0;  // side to move's view; 0 when no iteration completed
    int depth = 0;  // the last completed iteration (0: none)
    uint64_t nodes = 0;
};

// Iterations 1, 2, ... of the state's position under the limits, on the
// current tables (the caller clears them when a search must not depend on
// earlier ones). The move is that of the last completed iteration, or the
// first legal move when none completed.
MoveSearch search_move(SearchState& state, const MoveLimits& limits);
