// The hooks through which the main thread of a "go" shows its progress
// (search/search_report.h), recorded on a plain fixed-depth search: each
// root search numbers its moves from 1 among those it may play, every
// failed aspiration search is reported once with the side it failed on,
// and the checkpoint comes without a node budget.
#include "search/search_report.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/movegen.h"
#include "search/search_state.h"
#include "tests/search/search_helpers.h"

namespace {

struct RootMove {
    int depth;
    Move move;
    int number;
};

struct Bound {
    int depth;
    int score;
    bool fail_high;
};

class RecordingReport final : public SearchReport {
public:
    std::vector<RootMove> root_moves;
    std::vector<Bound> bounds;
    int checkpoints = 0;

    void root_move(const SearchState& state, Move move, int number) override {
        root_moves.push_back({state.root_depth, move, number});
    }
    void checkpoint(const SearchState&) override { ++checkpoints; }
    void root_bound(const SearchState& state, int, int score, bool fail_high) override {
        bounds.push_back({state.root_depth, score, fail_high});
    }
};

TEST(SearchReport, RootMovesBoundsAndCheckpointsOfAFixedDepthSearch) {
    // Positions whose scores move between iterations: Kiwipete's falls at
    // these depths, the attacks' rise as the search sees them, so that both
    // kinds of aspiration failure come up.
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
        "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    };
    int fail_highs = 0, fail_lows = 0;
    for (const char* fen : fens) {
        search_test::fresh_search_state();
        SearchState& state = test_state();
        ASSERT_EQ(set_search_position(state, fen), 0) << fen;
        MoveList legal;
        generate_legal(state.position, legal);
        RecordingReport report;
        state.report = &report;
        std::vector<int> scores, failures;  // per completed iteration
        search_fixed_depth(state, 11, [&](const SearchResult& r) {
            scores.push_back(r.score);
            failures.push_back(r.root_searches - 1);
        });
        state.report = nullptr;

        // Every root search numbers its moves 1, 2, ... (a new one starts
        // again at 1), each a legal move, none twice.
        std::set<Move> seen;
        for (size_t i = 0; i < report.root_moves.size(); ++i) {
            const RootMove& r = report.root_moves[i];
            if (r.number == 1)
                seen.clear();
            else
                ASSERT_EQ(r.number, report.root_moves[i - 1].number + 1) << fen << " depth " << r.depth;
            EXPECT_TRUE(legal.contains(r.move)) << fen;
            EXPECT_TRUE(seen.insert(r.move).second) << fen << " depth " << r.depth;
        }
        ASSERT_FALSE(report.root_moves.empty()) << fen;
        EXPECT_EQ(report.root_moves.back().depth, 11) << fen;

        // Each failed root search once, at its iteration; the first failure
        // of an iteration lies on the side of the previous score that it
        // names, the window being centred there.
        std::vector<int> reported(scores.size() + 1, 0);
        for (size_t i = 0; i < report.bounds.size(); ++i) {
            const Bound& b = report.bounds[i];
            ASSERT_GE(b.depth, 2) << fen;
            ASSERT_LE(size_t(b.depth), scores.size()) << fen;
            ++reported[size_t(b.depth)];
            (b.fail_high ? fail_highs : fail_lows)++;
            if (i > 0 && report.bounds[i - 1].depth == b.depth) continue;
            const int previous = scores[size_t(b.depth - 2)];
            if (b.fail_high)
                EXPECT_GT(b.score, previous) << fen << " depth " << b.depth;
            else
                EXPECT_LT(b.score, previous) << fen << " depth " << b.depth;
        }
        for (size_t d = 1; d <= scores.size(); ++d)
            EXPECT_EQ(reported[d], failures[d - 1]) << fen << " depth " << d;

        // No node budget: the checkpoint comes for the report alone.
        EXPECT_GE(report.checkpoints, 1) << fen;
    }
    // The fixture shows both sides.
    EXPECT_GE(fail_highs, 1);
    EXPECT_GE(fail_lows, 1);
}

}  // namespace
