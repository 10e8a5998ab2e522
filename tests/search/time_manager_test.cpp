// The time manager: the soft and hard limits of a clock, and the decision
// after each iteration whether to start another.
#include "search/time_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr int32_t MAX32 = INT32_MAX;
constexpr int32_t MIN32 = INT32_MIN;

std::string shown(const Clock& c, int64_t overhead, int legal) {
    return "time " + std::to_string(c.time_ms) + " inc " + std::to_string(c.increment_ms) + " movestogo " +
           std::to_string(c.moves_to_go) + " overhead " + std::to_string(overhead) + " legal " +
           std::to_string(legal);
}

TEST(ClockLimits, SoftAndHardLimitOfAClock) {
    struct Row {
        Clock clock;
        int64_t overhead;
        int legal_moves;
        SearchLimits expected;  // soft, hard, depth limit
    };
    const Row rows[] = {
        // 8+0.08 at the start: (8000 + 49 * 80 - 50 * 10) / 50 = 228, five
        // times that for the timer.
        {{8000, 80, 0}, 10, 20, {228, 1140, 127}},
        // 1+0.01: (1000 + 490 - 500) / 50 = 19 (today's floor of 100 ms
        // spent a tenth of the clock).
        {{1000, 10, 0}, 10, 20, {19, 95, 127}},
        {{1000, 10, 0}, 0, 20, {29, 145, 127}},
        // A negative overhead or increment counts as none.
        {{1000, 10, 0}, -7, 20, {29, 145, 127}},
        {{1000, -500, 0}, 10, 20, {10, 50, 127}},
        // No increment and a short clock: the planned share is gone, the
        // floor of a hundredth of the usable 390 ms still searches (and the
        // timer allows no more).
        {{400, 0, 0}, 10, 20, {3, 3, 127}},
        // Moves to go: the pool of 20 moves (60000 + 19 * 1000 - 20 * 10).
        {{60000, 1000, 20}, 10, 20, {3940, 19700, 127}},
        // More than the horizon plans as many as it.
        {{60000, 0, 200}, 10, 20, {1190, 5950, 127}},
        // The last move before a control: never more than a quarter of the
        // usable 59990 ms as the soft limit, half as the hard one.
        {{60000, 0, 1}, 10, 20, {14997, 29995, 127}},
        // An increment far above the clock is capped the same way.
        {{500, 2000, 0}, 10, 20, {122, 245, 127}},
        // Four moves to a control: five soft limits would take all of the
        // usable 484 ms; the other three keep three quarters of their share
        // of the pool of 454 ms (3 * 113 * 3 / 4).
        {{494, 0, 4}, 10, 20, {113, 200, 127}},
        {{188, 0, 4}, 10, 20, {37, 65, 127}},
        {{2000, 0, 2}, 10, 20, {497, 995, 127}},
        // Sudden death without increment: the share of the others does not
        // cut the five soft limits of a long clock.
        {{8000, 0, 0}, 10, 20, {150, 750, 127}},
        // An overhead near the clock: the floor; past it, at once.
        {{6000, 0, 0}, 5000, 20, {10, 10, 127}},
        {{4000, 0, 0}, 5000, 20, {0, 2000, 1}},
        // Nothing usable: one iteration, the timer at half of what is left
        // as a guard (at least 1 ms), whatever the increment.
        {{0, 100, 0}, 10, 20, {0, 1, 1}},
        {{-5, 0, 0}, 10, 20, {0, 1, 1}},
        {{10, 0, 0}, 10, 20, {0, 5, 1}},
        {{MIN32, MAX32, MAX32}, 10, 20, {0, 1, 1}},
        // 1 ms usable but no millisecond to plan with: at once, too.
        {{11, 0, 0}, 10, 20, {0, 5, 1}},
        // The largest clock and increment stay in 32 bits.
        {{MAX32, MAX32, 0}, 10, 20, {536870909, 1073741818, 127}},
        {{MAX32, MAX32, MAX32}, 0, 20, {536870911, 1073741823, 127}},
        // One legal move: a tenth of the soft limit, at most 100 ms, and the
        // hard limit at most five of those; even on a clock of 27 hours.
        {{8000, 80, 0}, 10, 1, {22, 110, 127}},
        {{1000, 10, 0}, 10, 1, {1, 5, 127}},
        {{100000000, 0, 0}, 10, 1, {100, 500, 127}},
        {{200, 0, 0}, 10, 1, {0, 100, 1}},
        // No legal move (mate, stalemate) plans as usual: the search ends
        // at once by itself.
        {{8000, 80, 0}, 10, 0, {228, 1140, 127}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(clock_limits(r.clock, r.overhead, r.legal_moves), r.expected)
            << shown(r.clock, r.overhead, r.legal_moves) << " -> "
            << clock_limits(r.clock, r.overhead, r.legal_moves).soft_ms << " "
            << clock_limits(r.clock, r.overhead, r.legal_moves).hard_ms;
}

// Over a grid of clocks: the limits never reach past the clock less the
// overhead, nor so far that the moves to come are left without time, the
// soft limit never past the hard one, and more time or a larger increment
// never gives a smaller soft limit.
TEST(ClockLimits, StayWithinTheClockAndGrowWithIt) {
    const int64_t times[] = {MIN32, -1,  0,   1,    2,    9,     10,      11,   15,
                             60,    100, 400, 1000, 8000, 60000, 3600000, MAX32};
    const int64_t increments[] = {MIN32, 0, 10, 80, 1000, 100000, MAX32};
    const int32_t moves[] = {MIN32, 0, 1, 2, 40, 50, 51, MAX32};
    const int64_t overheads[] = {0, 10, 30, 5000};
    for (const int64_t increment : increments)
        for (const int32_t moves_to_go : moves)
            for (const int64_t overhead : overheads)
                for (const int legal : {1, 2}) {
                    int32_t previous_soft = -1;
                    for (const int64_t time : times) {
                        const Clock clock{time, increment, moves_to_go};
                        const SearchLimits got = clock_limits(clock, overhead, legal);
                        const std::string where = shown(clock, overhead, legal);
                        ASSERT_GE(got.soft_ms, 0) << where;
                        ASSERT_LE(got.soft_ms, got.hard_ms) << where;
                        ASSERT_GE(got.hard_ms, 1) << where;
                        ASSERT_GE(got.soft_ms, previous_soft) << where;
                        previous_soft = got.soft_ms;
                        if (got.depth_limit == 1) {
                            // At once: the guard is half of what is left.
                            ASSERT_EQ(got.soft_ms, 0) << where;
                            ASSERT_LE(got.hard_ms, std::max<int64_t>(1, time / 2)) << where;
                        } else {
                            ASSERT_EQ(got.depth_limit, 127) << where;
                            ASSERT_LE(got.hard_ms, time - overhead) << where;
                            // The other planned moves keep at least half
                            // their share of the usable time.
                            const int64_t usable = time - overhead;
                            const int64_t planned = moves_to_go > 0 ? std::min(moves_to_go, 50) : 50;
                            ASSERT_GE(usable - got.hard_ms, (planned - 1) * usable / (2 * planned)) << where;
                        }
                        if (time > overhead + 1000) {
                            EXPECT_EQ(got.depth_limit, 127)
                                << "a clock with a second to use searches: " << where;
                        }
                    }
                    // A larger increment, the same clock: never less.
                    if (increment >= 0 && increment < 100000) {
                        const Clock now{8000, increment, moves_to_go},
                            more{8000, increment * 2 + 1, moves_to_go};
                        EXPECT_LE(clock_limits(now, overhead, legal).soft_ms,
                                  clock_limits(more, overhead, legal).soft_ms)
                            << shown(now, overhead, legal);
                    }
                }
}

TEST(IterationDecision, ScaledSoftLimitAndTheNextIteration) {
    struct Row {
        int stable_iterations, score_drop, best_move_permille;
        int32_t soft, hard;
        int64_t scaled;
        int64_t last_start;  // the last elapsed time that starts another iteration
    };
    const Row rows[] = {
        // Stable for three iterations, every node on the best move:
        // 1000 * 95 % * 60 % = 570, and 60 % of that.
        {3, 0, 1000, 1000, 5000, 570, 341},
        // Just changed, half the nodes elsewhere: 135 % * 125 %.
        {0, 0, 500, 1000, 5000, 1687, 1012},
        // A drop of 40 cp: 130 %; 90 % of the nodes: 73 %.
        {2, 40, 900, 1000, 5000, 949, 569},
        // The longest stretch: a new move, nothing on it, a collapse (the
        // drop counts up to 80 cp).
        {0, 200, 0, 1000, 5000, 4104, 2462},
        {0, 80, 0, 1000, 5000, 4104, 2462},
        // ... unless it would likely run into the hard limit: below half of
        // it.
        {0, 200, 0, 1000, 3000, 4104, 1499},
        {3, 0, 1000, 1000, 600, 570, 299},
        // A rising score is no reason to hurry.
        {2, -50, 900, 1000, 5000, 730, 437},
        {2, 0, 900, 1000, 5000, 730, 437},
        // Stability counts up to six iterations.
        {6, 0, 950, 1000, 5000, 528, 316},
        {40, 0, 950, 1000, 5000, 528, 316},
        // Out-of-range inputs are clamped.
        {-3, 0, 1500, 1000, 5000, 810, 485},
        {0, 0, -20, 1000, 5000, 2565, 1538},
        // A huge limit does not overflow.
        {0, 80, 0, MAX32, MAX32, 8813272887, 1073741823},
        {6, 0, 1000, MAX32, MAX32, 1030792150, 618475289},
    };
    for (const Row& r : rows) {
        IterationOutcome outcome{0, r.soft, r.hard, r.stable_iterations, r.score_drop, r.best_move_permille};
        const std::string where = "stable " + std::to_string(r.stable_iterations) + " drop " +
                                  std::to_string(r.score_drop) + " share " +
                                  std::to_string(r.best_move_permille) + " hard " + std::to_string(r.hard);
        EXPECT_EQ(scaled_soft_ms(outcome), r.scaled) << where;
        outcome.elapsed_ms = r.last_start;
        EXPECT_TRUE(start_another_iteration(outcome)) << where << " at " << r.last_start;
        outcome.elapsed_ms = r.last_start + 1;
        EXPECT_FALSE(start_another_iteration(outcome)) << where << " at " << r.last_start + 1;
    }
    // A soft limit of 0 (no time left) allows no second iteration.
    EXPECT_FALSE(start_another_iteration({0, 0, 1, 0, 0, 0}));
}

TEST(IterationDecision, TrendOfTheIterations) {
    const Move a = 0x0C1C, b = 0x0B34;
    struct Row {
        int depth;
        Move best;
        int score;
        uint64_t best_nodes, nodes;
        IterationOutcome expected;  // elapsed and limits as passed in
    };
    const Row rows[] = {
        {1, a, 20, 10, 100, {5, 300, 900, 0, 0, 100}},
        {2, a, 10, 300, 400, {5, 300, 900, 1, 10, 750}},
        {3, a, 30, 900, 1000, {5, 300, 900, 2, -20, 900}},
        // A new best move starts the count again; the drop is against the
        // previous iteration, not the best so far.
        {4, b, 25, 400, 2000, {5, 300, 900, 0, 5, 200}},
        {5, b, -100, 3000, 3000, {5, 300, 900, 1, 125, 1000}},
        // The next search begins at depth 1: nothing carries over, even
        // with the same move.
        {1, b, -100, 0, 0, {5, 300, 900, 0, 0, 0}},
        {2, b, -90, 0, 0, {5, 300, 900, 1, -10, 0}},
    };
    IterationTrend trend;
    for (const Row& r : rows) {
        SearchResult iteration;
        iteration.depth = r.depth;
        iteration.best_move = r.best;
        iteration.score = r.score;
        iteration.best_move_nodes = r.best_nodes;
        iteration.nodes = r.nodes;
        const IterationOutcome got = trend.weigh(iteration, 5, {300, 900, 127});
        EXPECT_EQ(got.elapsed_ms, r.expected.elapsed_ms) << r.depth;
        EXPECT_EQ(got.soft_ms, r.expected.soft_ms) << r.depth;
        EXPECT_EQ(got.hard_ms, r.expected.hard_ms) << r.depth;
        EXPECT_EQ(got.stable_iterations, r.expected.stable_iterations) << "depth " << r.depth;
        EXPECT_EQ(got.score_drop, r.expected.score_drop) << "depth " << r.depth;
        EXPECT_EQ(got.best_move_permille, r.expected.best_move_permille) << "depth " << r.depth;
    }
}

}  // namespace
