// The selective rules as pure computations: reverse futility, null-move
// reduction, late-move limits and the late-move reduction.
#include "search/pruning.h"

#include <gtest/gtest.h>

#include "tests/search/search_helpers.h"
#include "tests/test_helpers.h"

namespace {

TEST(Pruning, ReverseFutility) {
    struct Row {
        int depth, eval, beta;
        bool improving;
        int expected;
    };
    const Row rows[] = {
        {3, 500, 100, true, 233},  // 500 - 360 = 140 >= 30: 100 + 400 / 3
        {3, 500, 100, false, 233},  // 140 >= 100
        {3, 450, 100, false, no_prune},  // 90 < 100
        {3, mate_score - (MAX_PLY - 1), 100, true, no_prune},  // refined to a mate: never
        {3, mate_bound, 100, true, 100 + (mate_bound - 100) / 3},  // the largest centipawn score
        {9, 2000, 100, false, 100 + 1900 / 3},
        {10, 5000, 100, true, no_prune},  // too deep
        {1, -50, -200, false, -200 + 150 / 3},
    };
    for (const Row& r : rows)
        EXPECT_EQ(reverse_futility(r.depth, r.eval, r.beta, r.improving), r.expected)
            << r.depth << " " << r.eval << " " << r.beta;
}

TEST(Pruning, QuietFutilityAndRazoring) {
    EXPECT_TRUE(quiet_futile(3, 0, 420));
    EXPECT_FALSE(quiet_futile(3, 0, 419));
    EXPECT_FALSE(quiet_futile(10, -5000, 0));
    EXPECT_TRUE(razoring_applies(5, -600, 0));
    EXPECT_FALSE(razoring_applies(5, -599, 0));
    EXPECT_FALSE(razoring_applies(6, -5000, 0));
}

TEST(Pruning, NullMoveReduction) {
    EXPECT_EQ(null_move_reduction(8, 450, 0, false), 7);  // 3 + 2 + 2 + 0: child at depth 1
    EXPECT_EQ(null_move_reduction(8, 150, 0, true), 6);  // 3 + 2 + 0 + 1
    EXPECT_EQ(null_move_reduction(3, 5000, 0, false), 5);  // margin term capped at 2
}

TEST(Pruning, ProbCutMargin) {
    EXPECT_EQ(probcut_beta(100, false), 330);
    EXPECT_EQ(probcut_beta(100, true), 280);
}

TEST(Pruning, LateMoveLimits) {
    const int not_improving[16] = {5, 5, 7, 9, 13, 17, 23, 29, 37, 45, 55, 65, 77, 89, 103, 117};
    const int improving[16] = {5, 6, 9, 14, 21, 30, 41, 54, 69, 86, 105, 126, 149, 174, 201, 230};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(late_move_limit(i + 1, false), not_improving[i]);
        EXPECT_EQ(late_move_limit(i + 1, true), improving[i]);
    }
    EXPECT_EQ(late_move_limit(40, true), 230);
}

TEST(Pruning, ReductionTableSamples) {
    struct Row {
        int d, m, r;
    };
    const Row rows[] = {{1, 63, 0},  {127, 1, 0}, {2, 12, 0},  {2, 13, 1},  {3, 5, 1},
                        {4, 44, 1},  {4, 45, 2},  {10, 10, 2}, {20, 30, 3}, {64, 63, 5},
                        {127, 2, 1}, {127, 3, 2}, {127, 63, 6}};
    for (const Row& r : rows) EXPECT_EQ(LMR_TABLE[r.d][r.m], r.r) << r.d << " " << r.m;
}

TEST(Pruning, LateMoveReduction) {
    // depth 10, move 10, PV node, improving, no table hit: R[10][10] + 1 = 3.
    EXPECT_EQ(late_move_reduction(10, 10, false, true, true, false, true, -20000), 6);  // 3 + 3: depth 4
    EXPECT_EQ(late_move_reduction(10, 10, false, true, true, false, true, 8192), 1);  // 3 - 2: depth 9
    EXPECT_EQ(late_move_reduction(10, 10, false, true, true, false, false, -20000), 3);  // not a quiet
    EXPECT_EQ(late_move_reduction(10, 10, true, false, false, false, false, 0), 6);  // +3
    EXPECT_EQ(late_move_reduction(10, 10, true, false, false, true, false, 0), 5);  // table -1
    EXPECT_EQ(late_move_reduction(3, 60, true, false, false, false, true, -30000), 2);  // at most depth - 1
    EXPECT_EQ(late_move_reduction(2, 3, false, true, true, true, true, 16000), 1);  // at least 1
    EXPECT_EQ(late_move_reduction(10, 200, false, true, true, false, false, 0), 4);  // column capped at 63
    EXPECT_EQ(late_move_reduction(10, 10, false, true, true, false, true, 4095), 3);  // 4095 / 4096 = 0
    EXPECT_EQ(late_move_reduction(10, 10, false, true, true, false, true, -4095), 3);
}

}  // namespace
