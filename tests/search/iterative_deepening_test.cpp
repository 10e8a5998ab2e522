// The root window of iterative deepening: how it narrows around the previous
// score and widens after a failure, and that a score far outside the first
// window (a mate found late, an attack seen deeper) is searched again and
// ends as the exact score of its iteration.
#include <gtest/gtest.h>

#include <vector>

#include "tests/search/search_helpers.h"
#include "tests/test_helpers.h"

namespace {

TEST(AspirationWindow, NarrowsFromDepthFourAndWidensByHalf) {
    AspirationWindow w;
    // Shallow iterations search the full window.
    w.centre(10, 3);
    EXPECT_EQ(w.alpha, -32000);
    EXPECT_EQ(w.beta, 32000);
    EXPECT_TRUE(w.accept(-31999));

    w.centre(10, 4);
    EXPECT_EQ(w.alpha, 10 - ASPIRATION_DELTA);
    EXPECT_EQ(w.beta, 10 + ASPIRATION_DELTA);
    EXPECT_TRUE(w.accept(0));
    EXPECT_TRUE(w.accept(10 - ASPIRATION_DELTA + 1));  // just inside either bound
    EXPECT_TRUE(w.accept(10 + ASPIRATION_DELTA - 1));
    // The steps below are figured for the tuned delta of 39.
    ASSERT_EQ(w.delta, 39);

    // A score on a bound has failed: fail low moves beta to the middle.
    struct Step {
        int score;
        bool inside;
        int alpha, beta, delta;
    };
    const Step steps[] = {
        {-29, false, -68, 10, 58},  // fail low: alpha = score - 39, beta = (-29 + 49) / 2
        {-300, false, -358, -29, 87},  // fail low again: alpha = score - 58
        {-29, false, -358, 58, 130},  // fail high: beta = score + 87, alpha stays
        {57, true, -358, 58, 130},    {-357, true, -358, 58, 130},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(w.accept(s.score), s.inside) << s.score;
        EXPECT_EQ(w.alpha, s.alpha) << s.score;
        EXPECT_EQ(w.beta, s.beta) << s.score;
        EXPECT_EQ(w.delta, s.delta) << s.score;
    }

    // Delta carries over to the next iteration, and the bounds stop at the
    // infinite score, which no score reaches.
    w.centre(31990, 5);
    EXPECT_EQ(w.alpha, 31990 - 130);
    EXPECT_EQ(w.beta, 32000);
    EXPECT_TRUE(w.accept(31999));
    w.centre(-31990, 6);
    EXPECT_EQ(w.alpha, -32000);
    EXPECT_TRUE(w.accept(-31999));
}

// A root score that leaves the narrowed window is searched again until it
// lies inside, and the iteration reports the score of that last search. Each
// row names the iteration whose score jumps out of its window; a loop that
// took the first, failed search as the answer would report the bound and
// need one root search there.
TEST(AspirationWindow, ScoreOutsideTheWindowIsSearchedAgain) {
    struct Row {
        const char* fen;
        int depth;
        int score;  // of the last iteration
        int jump;  // the iteration whose score leaves the previous window
    };
    const Row rows[] = {
        // Black is mated in two; the first iterations see only a lost rook
        // ending, so the narrowed window of iteration 4 fails low.
        {"k7/8/2K5/8/8/8/8/7R b - - 0 1", 6, 4 - 31999, 4},
        // Black's attack scores 510 at depths 3 to 5 and 384 at depth 6:
        // the window of iteration 6 fails low, and is searched again until
        // the score lies inside.
        {"r5k1/5ppp/1p6/p1p5/7b/1PPrqPP1/1PQ4P/R4R1K b - - 0 1", 6, 384, 6},
    };
    for (const Row& r : rows) {
        search_test::fresh_search_state();
        test_helpers::set_position(r.fen);
        std::vector<SearchResult> iterations;
        const SearchResult result = search_fixed_depth(
            test_state(), r.depth, [&](const SearchResult& s) { iterations.push_back(s); });
        EXPECT_EQ(result.depth, r.depth) << r.fen;
        EXPECT_EQ(result.score, r.score) << r.fen;
        ASSERT_EQ(iterations.size(), size_t(r.depth)) << r.fen;
        for (const SearchResult& s : iterations) {
            // Shallow iterations search the full window once; from depth 4
            // on the jump is the first iteration that needs more.
            const bool jump = s.depth == r.jump;
            EXPECT_EQ(s.root_searches > 1, jump) << r.fen << " depth " << s.depth;
        }
        const SearchResult& before = iterations[r.jump - 2];
        const SearchResult& jumped = iterations[r.jump - 1];
        EXPECT_GT(std::abs(jumped.score - before.score), ASPIRATION_DELTA) << r.fen;
        EXPECT_GE(r.jump, ASPIRATION_MIN_DEPTH) << r.fen;
    }
}

}  // namespace
