// The principal variation search: mates, stalemate, draw rules, table
// cutoffs, the null-move state and reproducible node counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "nnue/evaluate.h"
#include "tests/search/search_helpers.h"
#include "tests/test_helpers.h"

namespace {

using search_test::pv_texts;

struct PvSearchTest : testing::Test {
    void SetUp() override {
        search_test::fresh_search_state();
        init_search_stack(stack);
    }
    // Searches one child of the current position at ply 1 with the given
    // window; returns the child's score and the nodes it took.
    std::pair<int, uint32_t> search_child(const std::string& move, int alpha, int beta, int depth) {
        const Move m = match_move_text(position, move);
        EXPECT_NE(m, 0) << move;
        BoardState state;
        make_move(position, m, state);
        push_accumulator(accumulators, position, m);
        PvLine pv;
        test_state().nodes = 0;
        const int score = pv_search(test_state(), alpha, beta, depth, pv, false, &stack[ROOT_ENTRY + 1]);
        const uint32_t nodes = test_state().nodes;
        pop_accumulator(accumulators);
        unmake_move(position, m);
        return {score, nodes};
    }

    SearchStackEntry stack[SEARCH_STACK_SIZE];
};

TEST_F(PvSearchTest, FindsMatesWithExactScores) {
    struct Row {
        const char* fen;
        int depth;
        int score;
        const char* first;
    };
    const Row rows[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, 31998, "a1a8"},  // back-rank mate in 1
        {"6k1/8/6K1/8/8/8/8/5R2 w - - 0 1", 6, 31996, nullptr},  // Rf7 Kh8 Rf8#
        {"kr6/p7/8/8/8/8/8/1R4QK w - - 0 1", 6, 31996, "g1g2"},  // Qg2+ Rb7 Qxb7#
    };
    for (const Row& r : rows) {
        search_test::fresh_search_state();
        test_helpers::set_position(r.fen);
        const SearchResult result = search_fixed_depth(test_state(), r.depth);
        EXPECT_EQ(result.score, r.score) << r.fen;
        EXPECT_EQ(result.depth, r.depth) << r.fen;
        ASSERT_GT(result.pv.length, 0) << r.fen;
        if (r.first) {
            EXPECT_EQ(move_to_text(result.pv.moves[0]), r.first) << r.fen;
        }
    }
}

TEST_F(PvSearchTest, RootWithoutLegalMoves) {
    const std::pair<const char*, int> rows[] = {
        {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", 0},  // stalemate
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", -31999},  // checkmated
    };
    for (auto [fen, expected] : rows) {
        test_helpers::set_position(fen);
        const SearchResult result = search_fixed_depth(test_state(), 4);
        EXPECT_EQ(result.score, expected) << fen;
        EXPECT_EQ(result.pv.length, 0) << fen;
    }
}

TEST_F(PvSearchTest, FiftyMoveRuleBeatsCheckmate) {
    // After Ra8# the clock reads 100: a draw, not a mate.
    test_helpers::set_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80");
    EXPECT_EQ(search_child("a1a8", -infinite_score, infinite_score, 2).first, 0);
    EXPECT_EQ(search_fixed_depth(test_state(), 3).score, 0);
    // One ply earlier the clock reads 99 after the mate: still a mate.
    test_helpers::set_position("6k1/5ppp/8/8/8/8/8/R5K1 w - - 98 80");
    EXPECT_EQ(search_child("a1a8", -infinite_score, infinite_score, 2).first, -31998);
    EXPECT_EQ(search_fixed_depth(test_state(), 3).score, 31998);
}

TEST_F(PvSearchTest, ThirdOccurrenceIsADrawSecondIsNot) {
    // Window above 0: the upcoming-repetition test stays out of the way.
    test_helpers::set_position("startpos", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1");
    auto [score, nodes] = search_child("f6g8", 10, 20, 3);  // start position, third time
    EXPECT_EQ(score, 0);
    EXPECT_EQ(nodes, 1u);

    test_helpers::set_position("startpos", "g1f3 g8f6 f3g1");
    // The earlier occurrence lies four plies back, before the root of this search, and a single
    // one there does not count as a draw.
    std::tie(score, nodes) = search_child("f6g8", 10, 20, 3);  // second time: searched
    EXPECT_GT(nodes, 1u);
}

TEST_F(PvSearchTest, UpcomingRepetitionLetsTheNodeClaimADraw) {
    test_helpers::set_position("startpos", "g1f3 g8f6 f3g1");
    // Black to move can return to a position inside the tree (ply 5 > 3).
    PvLine pv;
    test_state().nodes = 0;
    EXPECT_EQ(pv_search(test_state(), -50, -10, 3, pv, false, &stack[ROOT_ENTRY + 5]), 0);
    EXPECT_EQ(test_state().nodes, 1u);
    // At the root nothing of this applies.
    test_state().nodes = 0;
    pv_search(test_state(), -50, -10, 1, pv, false, &stack[ROOT_ENTRY]);
    EXPECT_GT(test_state().nodes, 1u);
}

TEST_F(PvSearchTest, ExactTableEntryEndsOnlyNonPvNodes) {
    test_helpers::set_position("startpos");
    const uint64_t key = position.state->key;
    tt_store(tt_slot(key), key, 123, 2, 0, match_move_text(position, "e2e4"), 10, bound_exact);
    PvLine pv;
    test_state().nodes = 0;
    EXPECT_EQ(pv_search(test_state(), 0, 1, 5, pv, true, &stack[ROOT_ENTRY + 2]), 123);
    EXPECT_EQ(test_state().nodes, 1u);
    test_state().nodes = 0;
    pv_search(test_state(), -100, 200, 2, pv, false, &stack[ROOT_ENTRY + 2]);
    EXPECT_GT(test_state().nodes, 1u);
}

TEST_F(PvSearchTest, NodeCountsAreReproducible) {
    const char* fens[] = {"startpos", "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
    for (const char* fen : fens) {
        SearchResult runs[2];
        for (SearchResult& run : runs) {
            search_test::fresh_search_state();
            test_helpers::set_position(fen);
            run = search_fixed_depth(test_state(), 7);
        }
        EXPECT_EQ(runs[0].nodes, runs[1].nodes) << fen;
        EXPECT_EQ(runs[0].score, runs[1].score) << fen;
        EXPECT_EQ(pv_texts(runs[0].pv), pv_texts(runs[1].pv)) << fen;
        EXPECT_GT(runs[0].nodes, 0u);
    }
}

TEST_F(PvSearchTest, SearchLeavesThePositionAndAccumulatorsUntouched) {
    test_helpers::set_position("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
    const Position before = position;
    const BoardState state_before = *position.state;
    const int count_before = accumulators.count;
    const SearchResult result = search_fixed_depth(test_state(), 6);
    EXPECT_EQ(move_to_text(result.pv.moves[0]), "h5f7");  // scholar's mate
    EXPECT_EQ(result.score, 31998);
    EXPECT_EQ(std::memcmp(&before, &position, sizeof(Position)), 0);
    EXPECT_EQ(position.state->key, state_before.key);
    EXPECT_EQ(accumulators.count, count_before);
}

// A node whose search is cut short by the stop stores nothing: a stopped
// child returns its alpha, which must not pass for a score. Each node is a
// cut node just below beta, searched with every budget (or a spread of them)
// short of what its full search takes, so that the stop falls in each part
// of it in turn: with a queen hanging, in ProbCut's capture search first.
TEST_F(PvSearchTest, StoppedSearchLeavesNoEntryForItsNode) {
    const char* fens[] = {"4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1",
                          "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8"};
    for (const char* fen : fens) {
        test_helpers::set_position(fen);
        const uint64_t key = position.state->key;
        const int beta = evaluate(position, accumulators) + 50;
        auto search_with_budget = [&](uint64_t budget) {
            search_test::fresh_search_state();
            init_search_stack(stack);
            test_state().nodes = 0;
            test_state().node_limit = budget;
            arm_node_checkpoint(test_state());
            PvLine pv;
            pv_search(test_state(), beta - 1, beta, 8, pv, true, &stack[ROOT_ENTRY + 1]);
            test_state().node_limit = 0;
            arm_node_checkpoint(test_state());
            return test_state().nodes.load();
        };
        const uint64_t full = search_with_budget(0);
        ASSERT_GT(full, 2u) << fen;
        ASSERT_EQ(tt_load(tt_slot(key)).key, key) << fen;  // a finished search stores its node
        const uint64_t step = std::max<uint64_t>(1, full / 150);
        for (uint64_t budget = 2; budget < full; budget += step) {
            // The budget is compared at the main search's nodes only: one
            // that falls among the quiescence nodes at the end lets the
            // search finish, exactly as without a budget.
            if (const uint64_t nodes = search_with_budget(budget); !search_must_stop()) {
                EXPECT_EQ(nodes, full) << fen << " budget " << budget;
                continue;
            }
            const TTEntry entry = tt_load(tt_slot(key));
            EXPECT_NE(entry.key, key) << fen << " budget " << budget << ": bound " << (entry.gen_bound & 3)
                                      << " score " << entry.score << " depth " << int(entry.depth);
        }
    }
    stop_flag.store(false);
}

TEST_F(PvSearchTest, NodeLimitStopsTheSearchAtTheLastCompletedIteration) {
    test_helpers::set_position("startpos");
    const SearchResult full = search_fixed_depth(test_state(), 6);
    search_test::fresh_search_state();
    test_state().node_limit = full.nodes / 2;
    const SearchResult limited = search_fixed_depth(test_state(), 6);
    test_state().node_limit = 0;
    EXPECT_LT(limited.depth, 6);
    EXPECT_GE(limited.depth, 1);
    EXPECT_LE(limited.nodes, full.nodes / 2 + 10000);
    EXPECT_GT(limited.pv.length, 0);
    EXPECT_TRUE(search_must_stop());
}

}  // namespace
