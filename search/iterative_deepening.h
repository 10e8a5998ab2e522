// Iterative deepening: the one loop over the root search that every search
// runs ("go", bench, datagen and the tests), and the timer thread of a "go",
// which ends the search at its hard limit or when a stop is requested (the
// limits themselves are the time manager's, search/time_manager.h). What a
// caller does after each iteration (the "info" line of a "go" and the time
// manager's decision, nothing for the tools) is passed in; the protocol's
// text is the front end's.
#pragma once

#include <cstdint>
#include <functional>

#include "core/types.h"
#include "search/pv_search.h"
#include "search/score.h"
#include "search/tunables.h"

struct SearchState;

// When the timer of the current (or last) "go" started, steady clock in
// nanoseconds; written by start_timer.
extern int64_t search_start_time;

// The timer's wait when nothing else limits a search: 100 minutes.
constexpr int32_t UNLIMITED_BUDGET_MS = 6'000'000;
// The timer's wait in an analysis ("go infinite"): until a stop request,
// however long that takes.
constexpr int32_t UNTIL_STOPPED = -1;
constexpr int32_t MAX_SEARCH_DEPTH = 127;

// What the loop knows after its last completed iteration.
struct SearchResult {
    int score = 0;
    PvLine pv;  // of the last completed iteration
    Move best_move = 0;  // first move of the last completed iteration with a non-empty line
    // The nodes searched below best_move at the root since the loop began
    // (of this state's search, not of the helpers').
    uint64_t best_move_nodes = 0;
    uint64_t nodes = 0;  // the state's node count when the loop ended
    int depth = 0;  // the last completed iteration (0: none)
    // Root searches the last completed iteration needed: 1 when its first
    // window held, one more for every failure outside the window.
    int root_searches = 0;
};

// The root window of one iteration. From ASPIRATION_MIN_DEPTH on, an
// iteration starts narrowed to the previous score plus or minus delta; a root
// score outside widens it (fail low: beta to the middle, alpha to score minus
// delta; fail high: beta to score plus delta) and delta grows by half, and
// the root is searched again. Delta starts at ASPIRATION_DELTA (a tunable,
// search/tunables.h) and carries over from one iteration to the next, so a
// search whose score keeps jumping soon works with wide windows.
constexpr int ASPIRATION_MIN_DEPTH = 4;

struct AspirationWindow {
    int alpha = -infinite_score;
    int beta = infinite_score;
    int delta = ASPIRATION_DELTA;

    // The window of an iteration at `depth` after a previous score.
    void centre(int previous_score, int depth);
    // After a root search returned `score`: true when the score lies inside
    // the window (the iteration is done); otherwise widens the window and
    // returns false.
    bool accept(int score);
};

// Called after every completed iteration with the result so far.
using AfterIteration = std::function<void(const SearchResult&)>;

// Iterations 1, 2, ... of the root search of the state's position in the
// window above on a fresh search stack, the node count reset first. An iteration
// is complete once its score lies inside its window. The loop ends
// after iteration `depth_limit` (at most MAX_SEARCH_DEPTH) or as soon as
// stop_flag is set; an interrupted iteration is thrown away. With the
// state's multipv above 1 each iteration ranks that many root moves (at most
// as many as it may search), each with a root search of its own that leaves
// out the moves ranked before it; the lines, best first, are in the state's
// ranked_lines, the first of them in the result. stop_flag is
// not touched here: the caller arms it (start_timer, search_fixed_depth).
SearchResult iterative_deepening(SearchState& state, int32_t depth_limit,
                                 const AfterIteration& after_iteration = {});

// A silent fixed-depth search, as bench, datagen and the tests run it:
// clears stop_flag, then the loop above. With the state's node_limit set the search
// stops there and the last completed iteration counts; after_iteration may
// end it early by setting stop_flag.
SearchResult search_fixed_depth(SearchState& state, int depth, const AfterIteration& after_iteration = {});

// Arms a timed search (search thread, before it searches): clears
// stop_flag, records search_start_time and starts the timer thread with the
// hard limit (milliseconds, or UNTIL_STOPPED).
void start_timer(int32_t hard_ms);
// Requests a stop, which ends the timer's wait when the search reached its
// depth limit first, and joins the timer thread, which leaves stop_flag set.
void stop_timer();
// Joins the timer thread without requesting a stop: returns once the hard
// limit has run out or somebody else ("stop", "quit") has requested one. An
// analysis that has searched all it can waits here for its "stop".
void join_timer();

// Returns once a ponder search has had its "ponderhit" or a stop has been
// requested (at once when the search does not ponder).
void wait_for_ponderhit();
// "ponderhit": a ponder search becomes a timed one, its clock starting now;
// without one, nothing happens.
void ponder_hit();

// Sets stop_request under timer_mutex and wakes the timer.
void request_stop();

// Waits for a stop request, at most `milliseconds` (UNTIL_STOPPED: without
// a time-out) counted from the "ponderhit" of a ponder search, then sets
// stop_request and stop_flag.
void timer_thread_main(int32_t milliseconds);
