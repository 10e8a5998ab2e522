// Everything one search thread writes: its position with the chain of
// records and the game history behind it, its accumulators, its histories,
// its search stack, its counters and the line of its root. Every search
// function takes the state it works on; a thread never touches another
// thread's state during a search.
//
// What all threads share is declared in its own header: the transposition
// table (search/tt.h, written by every search), and the tables that nobody
// writes during a search (attacks, keys, cuckoo tables, the network).
//
// A state is large (a few MiB, mostly histories and accumulators): make it
// with make_search_state(), not on a thread's stack.
#pragma once

#include <cstdint>
#include <memory>

#include "core/position.h"
#include "nnue/accumulator.h"
#include "search/history.h"
#include "search/pv_search.h"
#include "search/search_stack.h"

struct SearchState {
    Position position;
    // The records of the game up to the root; the search's own records live
    // in the frames of the searching functions, on top of the chain.
    GameHistory game_history;
    AccumulatorStack accumulators;
    HistoryTables history;
    SearchStackEntry stack[SEARCH_STACK_SIZE];
    // Nodes of the current (or last) search, counted by pv_search and
    // quiescence.
    uint64_t nodes = 0;
    // When non-zero, the search raises stop_flag once `nodes` reaches it
    // (tested once per pv_search call, so the count may pass it by one
    // quiescence tree). Set by whoever starts the search, for that search.
    uint64_t node_limit = 0;
    // The deepest ply reached in the current iteration.
    int32_t sel_depth = 0;
    // The line of the root in the iteration under way.
    PvLine root_pv;
};

// A state with an empty board: set a position before searching.
std::unique_ptr<SearchState> make_search_state();

// Sets the state's position (from "startpos" or a FEN) and rebuilds its
// accumulators; returns what set_from_fen returns, and on a rejected text
// changes nothing.
int set_search_position(SearchState& state, const std::string& fen);

// The start of a new game, or of a search that must depend on nothing before
// it: empties the transposition table and zeroes the state's histories. The
// position is left as it is.
void start_new_game(SearchState& state);
