// The search entry points shared by the "go" driver, the benchmark, the tests
// and the tools: principal variation search, quiescence, the fixed-depth
// search and the resets of the game-long statistics.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "search/search_control.h"

// The principal variation of a node: a fixed array per ply, spliced by copy
// (the node's line becomes its move followed by the child's line).
struct PvLine {
    int length = 0;
    Move moves[MAX_PLY + 2];

    void clear() { length = 0; }
    // this = [move] followed by child
    void splice(Move move, const PvLine& child) {
        moves[0] = move;
        for (int i = 0; i < child.length; ++i) moves[i + 1] = child.moves[i];
        length = child.length + 1;
    }
};

int pv_search(int alpha, int beta, int depth, PvLine& pv, bool cut_node, SearchStackEntry* entry);
int quiescence(int alpha, int beta, SearchStackEntry* entry);

// Every entry: cont_index 0xFFFF, static_eval no_eval, ply = i - 4 (i >= 4).
// The root uses entry 4.
void init_search_stack(SearchStackEntry (&stack)[SEARCH_STACK_SIZE]);
constexpr int ROOT_ENTRY = 4;

// Zeroes every history, killer and correction table (the "ucinewgame" reset,
// in its order).
void clear_search_tables();

// Fills the repetition-detection (cuckoo) tables; needs the hashing keys and
// the attack tables.
void init_cuckoo();
