// The pure parts of the search driver: the time budget with its depth limit,
// and the score field of the "info" line.
#include <gtest/gtest.h>

#include "search/iterative_deepening.h"
#include "uci/search_thread.h"

namespace {

TEST(SearchLimits, BudgetAndDepthLimit) {
    struct Case {
        int32_t depth, movetime, wtime, btime, winc, binc, movestogo;
        Color side;
        SearchLimits expected;
    };
    const int32_t unlimited = UNLIMITED_BUDGET_MS;
    const Case cases[] = {
        // Nothing given, or "infinite" (depth 127): run until stopped.
        {0, 0, 0, 0, 0, 0, 0, white, {unlimited, 127}},
        {127, 0, 0, 0, 0, 0, 0, white, {unlimited, 127}},
        {-3, 0, 0, 0, 0, 0, 0, black, {unlimited, 127}},
        // A move time wins over a depth.
        {3, 500, 0, 0, 0, 0, 0, white, {500, 127}},
        {0, 1, 60000, 0, 0, 0, 0, white, {1, 127}},
        // A depth wins over the clocks.
        {5, 0, 60000, 60000, 0, 0, 0, white, {unlimited, 5}},
        {126, 0, 0, 0, 0, 0, 0, white, {unlimited, 126}},
        // Clock: increment plus a share of the time left.
        {0, 0, 60000, 1, 1000, 0, 0, white, {3000, 127}},
        {0, 0, 60000, 1, 1000, 0, 20, white, {4000, 127}},
        {0, 0, 1, 60000, 0, 1000, 20, black, {4000, 127}},
        {0, 0, 60000, 59000, 1000, 1000, -5, black, {1000 + 59000 / 30, 127}},
        // Only the opponent's clock: the floor of 100 ms.
        {0, 0, 1000, 0, 0, 0, 0, black, {100, 127}},
        {0, 0, 2000, 0, 0, 0, 0, white, {100, 127}},
        {127, 0, 0, 300000, 0, 0, 0, black, {10000, 127}},
        // Never more than a quarter of the own clock less a reserve: the
        // floor of 100 ms and an increment larger than the time left would
        // overstep it, and a floor spent on every move would drain a short
        // clock (2 s + 20 ms lost games on time that way).
        {0, 0, 40, 40, 0, 0, 0, white, {5, 127}},
        {0, 0, 100, 100, 0, 0, 0, black, {17, 127}},
        {0, 0, 500, 500, 2000, 2000, 0, white, {117, 127}},
        {0, 0, 800, 800, 20, 20, 0, white, {100, 127}},
        {0, 0, 300, 300, 20, 20, 0, black, {67, 127}},
        {0, 0, 1, 1, 0, 0, 0, white, {1, 127}},
        {0, 0, 150, 0, 0, 0, 0, white, {30, 127}},
        {0, 0, -50, 3000, 0, 0, 0, white, {1, 127}},
        // Sums beyond 32 bits do not wrap.
        {0, 0, INT32_MAX, 0, INT32_MAX, 0, 1, white, {(INT32_MAX - 30) / 4, 127}},
    };
    for (const Case& c : cases) {
        const SearchLimits got =
            compute_search_limits(c.depth, c.movetime, c.wtime, c.btime, c.winc, c.binc, c.movestogo, c.side);
        EXPECT_EQ(got.budget_ms, c.expected.budget_ms)
            << c.depth << " " << c.movetime << " " << c.wtime << " " << c.btime << " " << c.winc << " "
            << c.binc << " " << c.movestogo << " side " << int(c.side);
        EXPECT_EQ(got.depth_limit, c.expected.depth_limit) << c.depth;
    }
}

TEST(InfoLine, ScoreField) {
    const std::pair<int, std::string> cases[] = {
        {0, " cp 0"},          {-35, " cp -35"},     {31871, " cp 31871"}, {-31871, " cp -31871"},
        {31872, " mate 64"},   {31996, " mate 2"},   {31997, " mate 1"},   {31998, " mate 1"},
        {-31996, " mate -2"},  {-31997, " mate -1"}, {-31998, " mate -1"}, {-31999, " mate 0"},
        {-31872, " mate -64"},
    };
    for (const auto& [score, text] : cases) EXPECT_EQ(score_text(score), text) << score;
}

}  // namespace
