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
        {3, 500, 100, true, 233},  // 500 - 336 = 164 >= 22: 100 + 400 / 3
        {3, 500, 100, false, 233},  // 164 >= 100
        // The edge: eval - margin * depth reaches beta (less the bonus when
        // improving), or falls one short.
        {3, 100 + 3 * RFP_MARGIN, 100, false, 100 + RFP_MARGIN},
        {3, 100 + 3 * RFP_MARGIN - 1, 100, false, no_prune},
        {3, 100 + 3 * RFP_MARGIN - RFP_IMPROVING_BONUS, 100, true,
         100 + RFP_MARGIN - RFP_IMPROVING_BONUS / 3},
        {3, 100 + 3 * RFP_MARGIN - RFP_IMPROVING_BONUS - 1, 100, true, no_prune},
        {3, 100 + 3 * RFP_MARGIN - 1, 100, true, 100 + (3 * RFP_MARGIN - 1) / 3},  // the bonus counts
        {9, 100 + 9 * RFP_MARGIN, 100, false, 100 + 3 * RFP_MARGIN},  // the deepest depth pruned
        {9, 100 + 9 * RFP_MARGIN - 1, 100, false, no_prune},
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
    // Futile once eval + margin * depth reaches alpha, not one short of it.
    EXPECT_TRUE(quiet_futile(3, 0, 3 * QUIET_FUTILITY_MARGIN));
    EXPECT_FALSE(quiet_futile(3, 0, 3 * QUIET_FUTILITY_MARGIN - 1));
    EXPECT_TRUE(quiet_futile(9, -9 * QUIET_FUTILITY_MARGIN, 0));
    EXPECT_FALSE(quiet_futile(10, -5000, 0));
    EXPECT_TRUE(razoring_applies(5, -5 * RAZOR_MARGIN, 0));
    EXPECT_FALSE(razoring_applies(5, -5 * RAZOR_MARGIN + 1, 0));
    EXPECT_FALSE(razoring_applies(6, -5000, 0));
}

TEST(Pruning, NullMoveReduction) {
    // 4 + depth / 4 + min((eval - beta) / 202, 2) + improving.
    struct Row {
        int depth, eval, beta;
        bool improving;
        int expected;
    };
    const Row rows[] = {
        {8, 404, 0, false, 8},  // 4 + 2 + 2 + 0: the child is a quiescence search
        {8, 403, 0, false, 7},  // 4 + 2 + 1
        {8, 202, 0, true, 8},  // 4 + 2 + 1 + 1
        {8, 201, 0, true, 7},  // 4 + 2 + 0 + 1
        {7, 0, 0, false, 5},  // 4 + 1
        {3, 5000, 0, false, 6},  // margin term capped at 2
        {12, 1300, 1000, false, 8},  // 4 + 3 + 300 / 202
    };
    for (const Row& r : rows)
        EXPECT_EQ(null_move_reduction(r.depth, r.eval, r.beta, r.improving), r.expected)
            << r.depth << " " << r.eval << " " << r.beta << " " << r.improving;
}

TEST(Pruning, ProbCutMargin) {
    EXPECT_EQ(probcut_beta(100, false), 329);
    EXPECT_EQ(probcut_beta(100, true), 279);
    EXPECT_EQ(probcut_beta(-400, false), -171);
}

TEST(Pruning, LateMoveLimits) {
    const int not_improving[16] = {6, 6, 8, 10, 14, 18, 24, 30, 38, 46, 56, 66, 78, 90, 104, 118};
    const int improving[16] = {6, 7, 10, 15, 22, 31, 42, 55, 70, 87, 106, 127, 150, 175, 202, 231};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(late_move_limit(i + 1, false), not_improving[i]);
        EXPECT_EQ(late_move_limit(i + 1, true), improving[i]);
    }
    EXPECT_EQ(late_move_limit(40, true), 231);
    EXPECT_EQ(late_move_limit(40, false), 118);
}

TEST(Pruning, ReductionTableSamples) {
    struct Row {
        int d, m, r;
    };
    // floor(0.5 + ln d * ln m / 3.5), cells on either side of a step.
    static constexpr auto reference = make_lmr_table(50, 350);
    const Row formula[] = {{1, 63, 0},  {127, 1, 0}, {2, 12, 0},  {2, 13, 1},  {3, 5, 1},
                           {4, 44, 1},  {4, 45, 2},  {10, 10, 2}, {20, 30, 3}, {64, 63, 5},
                           {127, 2, 1}, {127, 3, 2}, {127, 63, 6}};
    for (const Row& r : formula) EXPECT_EQ(reference[r.d][r.m], r.r) << r.d << " " << r.m;
    // The table in use, floor(0.5 + ln d * ln m / 3.55): its steps lie
    // later than the reference's (R[3][5], R[4][45], R[10][10], R[127][3]).
    const Row tuned[] = {{1, 63, 0},  {127, 1, 0}, {3, 5, 0},    {3, 6, 1},    {4, 46, 1},
                         {4, 47, 2},  {10, 10, 1}, {10, 11, 2},  {20, 30, 3},  {64, 63, 5},
                         {127, 3, 1}, {127, 4, 2}, {127, 56, 5}, {127, 57, 6}, {127, 63, 6}};
    for (const Row& r : tuned) EXPECT_EQ(LMR_TABLE[r.d][r.m], r.r) << r.d << " " << r.m;
}

TEST(Pruning, LateMoveReduction) {
    // depth 10, move 30, PV node, improving, no table hit: R[10][30] + 1 = 3.
    EXPECT_EQ(late_move_reduction(10, 30, false, true, true, false, true, -20000), 6);  // 3 + 3: depth 4
    EXPECT_EQ(late_move_reduction(10, 30, false, true, true, false, true, 8192), 1);  // 3 - 2: depth 9
    EXPECT_EQ(late_move_reduction(10, 30, false, true, true, false, false, -20000), 3);  // not a quiet
    EXPECT_EQ(late_move_reduction(10, 30, true, false, false, false, false, 0), 6);  // +3
    EXPECT_EQ(late_move_reduction(10, 30, true, false, false, true, false, 0), 5);  // table -1
    EXPECT_EQ(late_move_reduction(10, 30, true, false, false, false, true, 8192), 4);  // 6 - 2
    EXPECT_EQ(late_move_reduction(10, 10, true, false, false, false, false, 0), 5);  // R[10][10] = 1, + 1 + 3
    EXPECT_EQ(late_move_reduction(3, 60, true, false, false, false, true, -30000), 2);  // at most depth - 1
    EXPECT_EQ(late_move_reduction(2, 3, false, true, true, true, true, 16000), 1);  // at least 1
    EXPECT_EQ(late_move_reduction(10, 200, false, true, true, false, false, 0), 4);  // column capped at 63
    EXPECT_EQ(late_move_reduction(10, 30, false, true, true, false, true, 4095), 3);  // 4095 / 4096 = 0
    EXPECT_EQ(late_move_reduction(10, 30, false, true, true, false, true, -4095), 3);
}

}  // namespace
