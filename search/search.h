// The search entry points shared by the iterative-deepening loop, the tests
// and the tools: principal variation search, quiescence, the search stack,
// the node budget and the resets of the game-long statistics.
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

// Node budget of a search ("go nodes", the data generator): when non-zero,
// the main search raises stop_flag once node_count reaches it (tested once
// per pv_search call, so the count may pass it by one quiescence tree). 0,
// the default, means no limit. Written before a search and read during it,
// both by the thread that searches: the search thread of a "go" sets it
// from the "go" line and clears it afterwards; tools set it themselves.
extern uint64_t node_limit;

// Every entry: cont_index 0xFFFF, static_eval no_eval, ply = i - 4 (i >= 4).
// The root uses entry 4.
void init_search_stack(SearchStackEntry (&stack)[SEARCH_STACK_SIZE]);
constexpr int ROOT_ENTRY = 4;

// Zeroes every history, killer and correction table (the "ucinewgame" reset,
// in its order).
void clear_search_tables();

// The null move of the null-move rule: `fresh` becomes the current state (side
// key flipped, en passant square dropped, pins recomputed, repetition window
// restarted); the accumulators are not touched. Undone by unmake_null_move().
struct BoardState;
void make_null_move(BoardState& fresh);
void unmake_null_move();
// The null move's zugzwang guard: some piece besides kings and pawns is on
// the board (either colour).
bool null_move_material();
