// Quiescence search: stand pat, table use and stores, the delta test,
// evasions in check.
#include <gtest/gtest.h>

#include "nnue/evaluate.h"
#include "tests/search/search_helpers.h"
#include "tests/test_helpers.h"

namespace {

// The tests call quiescence directly at the root entry of a fresh stack, then check the returned
// score, the node count or the entry left in the table. Windows and expected scores are mostly set
// relative to stand_pat(), so they follow whatever the evaluation gives. stand_pat() and slot()
// read the global position, so a test must set its position before it calls either.
struct QuiescenceTest : testing::Test {
    void SetUp() override {
        search_test::fresh_search_state();
        init_search_stack(stack);
    }
    // The node's stand-pat score as quiescence computes it.
    static int stand_pat() {
        // Both narrowings to 16 bits belong to the expected value: the raw evaluation is cut
        // first, then the corrected one.
        return int16_t(
            corrected_eval(test_state().history, position, int16_t(evaluate(position, accumulators))));
    }
    TTSlot* slot() const { return tt_slot(position.state->key); }

    SearchStackEntry stack[SEARCH_STACK_SIZE];
    SearchStackEntry* root = &stack[ROOT_ENTRY];
};

TEST_F(QuiescenceTest, NoCaptureStoresStandPatAsUpperBound) {
    test_helpers::set_position("startpos");
    const int sp = stand_pat();
    EXPECT_EQ(quiescence(test_state(), -1000, 1000, root), sp);
    const TTEntry s = tt_load(slot());
    EXPECT_EQ(s.key, position.state->key);
    EXPECT_EQ(s.score, sp);
    // The entry keeps the raw evaluation, while its score is the corrected one.
    EXPECT_EQ(s.eval, int16_t(evaluate(position, accumulators)));
    EXPECT_EQ(s.depth, 0);
    EXPECT_EQ(s.move, 0);
    // Upper, not exact, even though stand pat raised alpha from -1000.
    EXPECT_EQ(s.gen_bound & 3, bound_upper);
}

TEST_F(QuiescenceTest, TableBoundRefinesStandPatAndKeepsTheTableMove) {
    test_helpers::set_position("startpos");
    const int sp = stand_pat();
    const Move g1f3 = match_move_text(position, "g1f3");
    // The lower bound sp + 50 stays under beta, sp + 100, so it cannot end the node and only lifts
    // the stand-pat score.
    tt_store(slot(), position.state->key, sp + 50, 0, int16_t(evaluate(position, accumulators)), g1f3, 5,
             bound_lower);
    EXPECT_EQ(quiescence(test_state(), sp - 100, sp + 100, root), sp + 50);
    EXPECT_EQ(tt_load(slot()).move, g1f3);
    // The node's own store replaces the depth of 5 and the lower bound, but carries the move over.
    EXPECT_EQ(tt_load(slot()).depth, 0);
    EXPECT_EQ(tt_load(slot()).gen_bound & 3, bound_upper);
}

TEST_F(QuiescenceTest, TableCutoffsByBound) {
    test_helpers::set_position("startpos");
    const uint64_t key = position.state->key;
    tt_store(slot(), key, 77, 0, 0, 0, 0, bound_exact);
    EXPECT_EQ(quiescence(test_state(), -5, 5, root), 77);  // exact: at any depth and window
    // Each store overwrites the entry before it. A lower bound cuts because 300 is at least beta,
    // 5; the upper bound below cuts because -300 is at most alpha, -5.
    tt_store(slot(), key, 300, 0, 0, 0, 0, bound_lower);
    EXPECT_EQ(quiescence(test_state(), -5, 5, root), 300);
    tt_store(slot(), key, -300, 0, 0, 0, 0, bound_upper);
    EXPECT_EQ(quiescence(test_state(), -5, 5, root), -300);
}

TEST_F(QuiescenceTest, StandPatAtOrAboveBetaStoresNothing) {
    test_helpers::set_position("startpos");
    const int sp = stand_pat();
    // Beta equals stand pat here, so this pins that equality is enough for the cutoff.
    EXPECT_EQ(quiescence(test_state(), sp - 10, sp, root), sp);
    EXPECT_EQ(tt_load(slot()).key, 0u);
}

// A side in check does not stand pat: it searches its evasions, quiet ones
// included, and without one it is mated. The table keeps the evasion.
TEST_F(QuiescenceTest, InCheckEveryEvasionIsSearchedAndNoneMeansMate) {
    const struct {
        const char* fen;
        const char* evasion;  // the only legal move, or "" when mated
    } rows[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", ""},  // back-rank mate
        {"R5k1/6pp/8/8/8/8/8/6K1 b - - 0 1", "g8f7"},  // one quiet king move
        {"r5k1/5ppp/8/8/8/8/5PPP/r5K1 w - - 0 1", ""},  // mated by the a1 rook
        {"6k1/8/8/R7/8/8/5PPP/r5K1 w - - 0 1", "a5a1"},  // only the capture of the checker
    };
    for (const auto& row : rows) {
        search_test::fresh_search_state();
        test_helpers::set_position(row.fen);
        const int score = quiescence(test_state(), -infinite_score, infinite_score, root);
        const TTEntry stored = tt_load(slot());
        if (row.evasion[0] == '\0') {
            // The node is at ply 0, so no distance is added to the mate score.
            EXPECT_EQ(score, -mate_score) << row.fen;
            EXPECT_EQ(stored.move, 0) << row.fen;
        } else {
            EXPECT_FALSE(is_mate_score(score)) << row.fen;
            EXPECT_EQ(stored.move, match_move_text(position, row.evasion)) << row.fen;
        }
        EXPECT_EQ(stored.key, position.state->key) << row.fen;
        EXPECT_EQ(stored.eval, no_eval) << row.fen;  // never evaluated in check
    }
}

TEST_F(QuiescenceTest, DeltaTestSkipsCapturesThatCannotReachAlpha) {
    struct Row {
        const char* what;
        const char* fen;
        int victim_value;  // 0: en passant
        int margin;  // alpha = stand pat + victim + 150 + margin
        bool searched;
    };
    // Each position offers White a single capture. For the pawn, 126 + 150 puts the limit 276
    // above stand pat: alpha at 276 still searches the capture, 277 skips it.
    const Row rows[] = {
        {"pawn, one short", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 126, 1, false},
        {"pawn, exactly alpha", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 126, 0, true},
        {"knight, one short", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", 781, 1, false},
        {"knight, reaches", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", 781, -400, true},
        {"en passant counts nothing", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0, 1, false},
        {"en passant, exactly alpha", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0, 0, true},
    };
    for (const Row& r : rows) {
        test_helpers::set_position(r.fen);
        // Rows share positions in pairs. An upper bound left by the first row of a pair could end
        // the second at once and hide its capture.
        tt_clear();
        const int alpha = stand_pat() + r.victim_value + 150 + r.margin;
        test_state().nodes = 0;
        quiescence(test_state(), alpha, alpha + 1, root);
        // The node counts itself, so more than one node means that the capture was searched.
        EXPECT_EQ(test_state().nodes > 1, r.searched) << r.what;
    }
}

TEST_F(QuiescenceTest, CutoffRewardsTheCaptureHistory) {
    // Taking the free queen fails high.
    test_helpers::set_position("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    const int sp = stand_pat();
    // The window lies just above stand pat, so only the capture can bring the cutoff.
    EXPECT_GE(quiescence(test_state(), sp + 10, sp + 11, root), sp + 11);
    // Index 27 is d5 counted from a8: three ranks of eight, plus three files. The histories start
    // at zero, so 100 is the reward of one cutoff.
    EXPECT_EQ(test_state().history.capture[white][pawn][queen][27], 100);
    EXPECT_EQ(tt_load(slot()).gen_bound & 3, bound_lower);
    EXPECT_EQ(tt_load(slot()).move, match_move_text(position, "e4d5"));
}

}  // namespace
