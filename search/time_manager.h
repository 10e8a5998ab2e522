// The time manager: how long a "go" may think. A clock gives two limits.
// The soft limit is the time this move is planned to take: the main search
// thread weighs it after every completed iteration and starts another one
// only while that can be expected to end in time, stretching the limit when
// the search is unsure (its best move has just changed, its score has
// dropped, its effort is spread over several moves) and shrinking it when
// it is not. The hard limit is the timer thread's: it ends the search
// wherever it is, and the unfinished iteration is lost.
//
// Both decisions are pure functions of their inputs: the callers (the
// search thread of a "go") measure the clock and keep the history of the
// iterations.
#pragma once

#include <cstdint>

#include "search/iterative_deepening.h"

struct SearchLimits {
    // NO_SOFT_LIMIT: nothing but the hard limit, the depth limit, a node
    // budget or a stop ends the search.
    int32_t soft_ms;
    // The timer's wait in milliseconds, or UNTIL_STOPPED (an analysis).
    int32_t hard_ms;
    int32_t depth_limit;

    bool operator==(const SearchLimits&) const = default;
};

constexpr int32_t NO_SOFT_LIMIT = -1;

// Milliseconds that every move loses outside the search: the GUI's and the
// pipe's latency, the wake-up of the threads and the scheduler of a busy
// machine ("Move Overhead"). From "go" to "bestmove" the engine takes about
// 2 ms more than it searched on a loaded 15-core machine, 4 ms at the 90th
// and 10 ms at the 99th percentile: 10 covers nearly every move, and, since
// the budget keeps it back for every move it plans ahead, leaves a short
// clock with an increment settling near 50 * (10 - 2) ms above the
// increment instead of running dry, so that a rare longer stall still
// finds time left.
constexpr int32_t DEFAULT_MOVE_OVERHEAD_MS = 10;
constexpr int32_t MAX_MOVE_OVERHEAD_MS = 5000;

// The clock of the side to move, as a "go" gives it.
struct Clock {
    int64_t time_ms;  // left on the clock; 0 or less: nothing left
    int64_t increment_ms;  // added after each move; 0 or less: none
    // Moves to the next time control, this one included; 0 or less: the
    // rest of the game.
    int32_t moves_to_go;
};

// The moves a budget plans for: the rest of a game without a time control
// ahead (sudden death), or the moves to the next control, at most this
// many.
constexpr int64_t PLANNING_HORIZON = 50;
// The soft limit is at least this share (per mille) of the usable time,
// so that a clock without increment that has run short still searches a
// little on every move, and at most this share, so that a large increment
// or the last moves before a new control never bet most of the clock on
// one move (what they leave carries over to the next control).
constexpr int64_t MIN_SOFT_PERMILLE = 10;
constexpr int64_t MAX_SOFT_PERMILLE = 250;
// The hard limit: this many soft limits, at most this share (per mille)
// of the usable time, and at most what leaves each of the other planned
// moves this share (per cent) of its even share of the pool. With five
// soft limits and 80 % of the clock alone, the last moves before a
// control of 10 moves in 1 s were left as little as 13 ms after moving,
// within reach of the stalls of a busy machine.
constexpr int64_t HARD_PER_SOFT = 5;
constexpr int64_t MAX_HARD_PERMILLE = 500;
constexpr int64_t OTHERS_KEEP_PERCENT = 75;
// With a single legal move there is nothing to choose: the soft limit
// shrinks by this factor and to at most this many milliseconds, whatever
// the clock, and the hard limit with it (a short search still gives the
// GUI a score and fills the table for the next move).
constexpr int64_t ONE_LEGAL_MOVE_DIVISOR = 10;
constexpr int64_t ONE_LEGAL_MOVE_MAX_SOFT_MS = 100;

// The limits of a timed search. The usable time is the clock less
// `move_overhead_ms`; when nothing is usable, the search moves at once: one
// iteration (depth 1), with a hard limit of half of what is left (at least
// 1 ms) as a guard. Otherwise the soft limit is an even share of the time
// for the planned moves (the clock plus the increments to come, less the
// overhead of each of them), kept within the shares above, and the hard
// limit a multiple of it within the bounds above. Both stay within the
// clock less the overhead, and within 32 bits, for any input.
SearchLimits clock_limits(const Clock& clock, int64_t move_overhead_ms, int legal_moves);

// A mate score whose line the search has seen through: the iteration's
// depth exceeds twice the plies to the mate by MATE_PROOF_MARGIN, so that
// deeper iterations, which every time find the same mate within
// milliseconds, are not worth their lines. A timed search ends there.
constexpr int MATE_PROOF_MARGIN = 4;
bool mate_is_proven(int score, int depth);

// What the main search thread knows after a completed iteration of a timed
// search.
struct IterationOutcome {
    int64_t elapsed_ms;  // since the search started
    int32_t soft_ms;  // of the clock_limits of this search
    int32_t hard_ms;
    // Completed iterations in a row before this one whose best move was
    // this one's: 0 when it has just changed (and after the first).
    int stable_iterations;
    // The previous iteration's score less this one's (positive: dropped).
    int score_drop;
    // Of the nodes searched so far, the share below the best root move,
    // per mille.
    int best_move_permille;
};

// The soft limit scaled by the three percentages below (stability, node
// share, score drop).
constexpr int STABILITY_PERCENT[] = {135, 115, 100, 95, 90, 85, 80};
// 60 % when every node went to the best move, up to 190 % when none did.
constexpr int NODE_SHARE_BASE_PERCENT = 60;
constexpr int NODE_SHARE_SPREAD_PERCENT = 130;
// 100 % plus three quarters of a percent per centipawn of drop, up to 80.
constexpr int SCORE_DROP_CAP = 80;
// The next iteration takes about half to once as long as all before it:
// it is started only while the time so far is below this share of the
// scaled soft limit, so that it can be expected to end by that limit, and
// below this share of the hard limit, so that the timer is unlikely to
// throw it away.
constexpr int NEXT_ITERATION_PERCENT = 60;
constexpr int NEXT_ITERATION_HARD_PERCENT = 50;

int64_t scaled_soft_ms(const IterationOutcome& outcome);

// Whether the search should start another iteration.
bool start_another_iteration(const IterationOutcome& outcome);

// The memory of the iterations of one search that the outcome needs, kept
// by the main search thread (the helpers neither decide nor report): a
// fresh one for every search.
struct IterationTrend {
    Move best_move = 0;
    int score = 0;
    int stable_iterations = 0;

    // The outcome of `iteration`, completed `elapsed_ms` after the start of
    // a search with these limits; the iteration is remembered for the next.
    IterationOutcome weigh(const SearchResult& iteration, int64_t elapsed_ms, const SearchLimits& limits);
};
