// The search stack: one record per ply of the search, shared by the move
// picker, quiescence and the main search. Each "go" (and each fixed-depth
// search of the tools) builds its own stack in the frame of the loop that
// runs the iterations; a node passes the next record to its children.
#pragma once

#include <cstdint>

#include "search/score.h"

struct SearchStackEntry {
    uint16_t cont_index;  // moved piece type * 64 + to; no_continuation: null move / unused
    int16_t static_eval;
    uint8_t ply;
};

constexpr int SEARCH_STACK_SIZE = 140;
constexpr int MAX_PLY = 128;
// A mate at the deepest ply the search reaches still reads as a mate, and
// one ply further (where the search stops) would not.
static_assert(is_mating_score(mate_score - (MAX_PLY - 1)) && !is_mating_score(mate_score - MAX_PLY));
// The root uses entry 4, so that the records one, two and four plies back
// always exist.
constexpr int ROOT_ENTRY = 4;

// Every entry: cont_index no_continuation, static_eval no_eval, ply = i - 4 (i >= 4).
void init_search_stack(SearchStackEntry (&stack)[SEARCH_STACK_SIZE]);
