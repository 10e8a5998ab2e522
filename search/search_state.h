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

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/position.h"
#include "nnue/accumulator.h"
#include "search/history.h"
#include "search/pv_search.h"
#include "search/search_stack.h"

class SearchReport;
class SearchThreads;

// node_check_at of a search that has no checkpoint: never reached.
constexpr uint64_t NO_NODE_CHECKPOINT = UINT64_MAX;

// One ranked root line of an iteration (MultiPV): its score, the deepest ply
// its search reached and its moves.
struct RankedLine {
    int score = 0;
    int sel_depth = 0;
    PvLine pv;
};

struct SearchState {
    Position position;
    // The records of the game up to the root; the search's own records live
    // in the frames of the searching functions, on top of the chain.
    GameHistory game_history;
    AccumulatorStack accumulators;
    HistoryTables history;
    SearchStackEntry stack[SEARCH_STACK_SIZE];
    // Nodes of the current (or last) search, counted by pv_search and
    // quiescence. Written only by the thread that searches this state;
    // atomic (relaxed) because the main search thread adds up the counts of
    // all threads for its "info" lines and its node budget.
    std::atomic<uint64_t> nodes = 0;
    // When non-zero, the search raises stop_flag once the nodes of its
    // search, over every thread of the group, reach it (tested once per
    // pv_search call, so the count may pass it by one quiescence tree per
    // thread). Set by whoever starts the search, for that search; the
    // helpers of a "go" take the main state's.
    uint64_t node_limit = 0;
    // This state's count at which pv_search next calls node_checkpoint: the
    // budget's next comparison with the group's total (node_limit itself
    // when the state searches alone) or the report's next look at the
    // clock, whichever comes first; NO_NODE_CHECKPOINT when the search has
    // neither.
    uint64_t node_check_at = NO_NODE_CHECKPOINT;
    // The hooks of what the main thread of a "go" shows while it searches
    // (search/search_report.h); null everywhere else. Set by whoever starts
    // the search, for that search.
    SearchReport* report = nullptr;
    // The threads that search together with this state while it searches
    // in a "go", as the main state or a helper (search/search_threads.h);
    // null for a state that searches alone (bench, self-play, random
    // starts).
    const SearchThreads* group = nullptr;
    // The deepest ply reached in the current iteration.
    int32_t sel_depth = 0;
    // The depth of the iteration under way (written by iterative_deepening).
    int32_t root_depth = 0;
    // The line of the root in the iteration under way.
    PvLine root_pv;
    // How many root lines each iteration ranks (MultiPV): the best move, then
    // the best of the others, and so on, each searched in full. Set by
    // whoever starts the search; helpers rank one.
    int multipv = 1;
    // The root moves the search may play ("go searchmoves"); none: every
    // legal move. Set by whoever starts the search, on every thread.
    int search_move_count = 0;
    Move search_moves[256];
    // The root moves already ranked in the iteration under way, which the
    // root search of the next line leaves out.
    int ranked_move_count = 0;
    Move ranked_moves[256];
    // The lines of the last completed iteration, best first (multipv of
    // them, or fewer when the root has fewer moves).
    std::vector<RankedLine> ranked_lines;
    // The nodes below each root move (by origin and target square) since
    // the search began: written by pv_search at the root, zeroed by
    // iterative_deepening; the time manager weighs the best move's share.
    // root_move_start is the count when the root move under way began (a
    // field rather than a local of pv_search, which would stay live across
    // the recursion at every node). Last, so that the counters that every
    // node touches stay close together.
    uint64_t root_move_start = 0;
    uint64_t root_move_nodes[64][64];
};

// A state with an empty board: set a position before searching.
std::unique_ptr<SearchState> make_search_state();

// Sets the state's position (from "startpos" or a FEN) and rebuilds its
// accumulators (for Fischer random chess with `chess960`); returns what
// set_from_fen returns, and on a rejected text changes nothing.
int set_search_position(SearchState& state, const std::string& fen, bool chess960 = false);

// Whether the root search leaves `m` out: not among the search moves, or
// ranked already in this iteration. Both lists are empty in an ordinary
// search, which this tests with two loads.
inline bool root_move_excluded(const SearchState& state, Move m) {
    if (state.search_move_count != 0) {
        bool allowed = false;
        for (int i = 0; i < state.search_move_count; ++i) allowed |= state.search_moves[i] == m;
        if (!allowed) return true;
    }
    for (int i = 0; i < state.ranked_move_count; ++i)
        if (state.ranked_moves[i] == m) return true;
    return false;
}

// One more node of the state's search.
inline void count_node(SearchState& state) {
    state.nodes.store(state.nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The first checkpoint of the state's search, its count just reset: the
// budget's first comparison and the report's first look, whichever comes
// first.
void arm_node_checkpoint(SearchState& state);

// The checkpoint of pv_search, taken once the state's own count has reached
// node_check_at: raises stop_flag when the nodes of the whole group reach
// node_limit, lets the report look at the clock, and sets the next
// checkpoint.
void node_checkpoint(SearchState& state);

// The start of a new game, or of a search that must depend on nothing before
// it: empties the transposition table and zeroes the state's histories. The
// position is left as it is.
void start_new_game(SearchState& state);
