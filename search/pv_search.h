// The principal variation search: the main search below the root of every
// iteration.
#pragma once

#include "core/types.h"
#include "search/search_stack.h"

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

struct SearchState;

// Fail-soft alpha-beta on the state's position from `entry` (the root passes
// &state.stack[ROOT_ENTRY]); `pv` receives the node's line.
int pv_search(SearchState& s, int alpha, int beta, int depth, PvLine& pv, bool cut_node,
              SearchStackEntry* entry);
