// The search stack: one record per ply of the search, shared by the move
// picker, quiescence and the main search. Each "go" (and each fixed-depth
// search of the tools) builds its own stack in the frame of the loop that
// runs the iterations; a node passes the next record to its children.
#pragma once

#include <cstdint>

struct SearchStackEntry {
    uint16_t cont_index;  // moved piece type * 64 + to; 0xFFFF: null move / unused
    int16_t static_eval;
    uint8_t ply;
};

constexpr int SEARCH_STACK_SIZE = 140;
constexpr int MAX_PLY = 128;
// The root uses entry 4, so that the records one, two and four plies back
// always exist.
constexpr int ROOT_ENTRY = 4;

// Every entry: cont_index 0xFFFF, static_eval no_eval, ply = i - 4 (i >= 4).
void init_search_stack(SearchStackEntry (&stack)[SEARCH_STACK_SIZE]);
