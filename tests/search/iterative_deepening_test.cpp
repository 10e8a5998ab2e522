// The root window of iterative deepening: how it narrows around the previous
// score and widens after a failure, and that a score far outside the first
// window (a mate found late) still ends as the exact score of its iteration.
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
    EXPECT_EQ(w.alpha, -32);
    EXPECT_EQ(w.beta, 52);
    EXPECT_TRUE(w.accept(0));
    EXPECT_EQ(w.delta, 42);

    // A score on a bound has failed: fail low moves beta to the middle.
    struct Step {
        int score;
        bool inside;
        int alpha, beta, delta;
    };
    const Step steps[] = {
        {-32, false, -74, 10, 63},  // fail low: alpha = score - 42, beta = (-32 + 52) / 2
        {-300, false, -363, -32, 94},  // fail low again: alpha = score - 63
        {-32, false, -363, 62, 141},  // fail high: beta = score + 94, alpha stays
        {61, true, -363, 62, 141},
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
    EXPECT_EQ(w.alpha, 31990 - 141);
    EXPECT_EQ(w.beta, 32000);
    EXPECT_TRUE(w.accept(31999));
    w.centre(-31990, 6);
    EXPECT_EQ(w.alpha, -32000);
    EXPECT_TRUE(w.accept(-31999));
}

TEST(AspirationWindow, MateFoundLateGetsItsExactScore) {
    struct Row {
        const char* fen;
        int depth;
        int score;
    };
    const Row rows[] = {
        // Black is mated in two; the first iterations see only a lost rook
        // ending, so the narrowed window fails low.
        {"k7/8/2K5/8/8/8/8/7R b - - 0 1", 6, 4 - 31999},
        // White mates in two; the narrowed window fails high.
        {"2k5/8/1K6/8/8/8/8/7R w - - 0 1", 8, 31999 - 3},
    };
    for (const Row& r : rows) {
        search_test::fresh_search_state();
        test_helpers::set_position(r.fen);
        std::vector<int> scores;
        const SearchResult result =
            search_fixed_depth(r.depth, [&](const SearchResult& s) { scores.push_back(s.score); });
        EXPECT_EQ(result.depth, r.depth) << r.fen;
        EXPECT_EQ(result.score, r.score) << r.fen;
        ASSERT_EQ(scores.size(), size_t(r.depth)) << r.fen;
        // The swing happened inside the search, not at its first iterations.
        EXPECT_GT(std::abs(scores[0]), 100) << r.fen;
        EXPECT_LT(std::abs(scores[0]), 2000) << r.fen;
    }
}

}  // namespace
