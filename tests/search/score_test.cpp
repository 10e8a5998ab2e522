// The score vocabulary: which scores are mates. The same threshold serves the
// table's mate conversion, the "info score" field, the pruning guards and the
// tools that read scores, so its edges are pinned here once.
#include "search/score.h"

#include <gtest/gtest.h>

#include "search/search_stack.h"

namespace {

TEST(Score, MateThreshold) {
    struct Row {
        int score;
        bool mating, mated;
        const char* why;
    };
    const Row rows[] = {
        {mate_score - 1, true, false, "mate in one: the reply at ply 1 is checkmate"},
        {mate_score - (MAX_PLY - 1), true, false, "the farthest mate the search can score"},
        {mate_bound, false, false, "one ply beyond the search's reach: a centipawn score"},
        {mate_bound - 1, false, false, "a large centipawn score"},
        {0, false, false, "a draw"},
        {-mate_bound, false, false, "the lowest centipawn score"},
        {-(mate_score - (MAX_PLY - 1)), false, true, "mated at the deepest ply"},
        {-mate_score, false, true, "checkmated at the root"},
        {-infinite_score, false, true, "the best score before any move is searched"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(is_mating_score(r.score), r.mating) << r.score << ": " << r.why;
        EXPECT_EQ(is_mated_score(r.score), r.mated) << r.score << ": " << r.why;
        EXPECT_EQ(is_mate_score(r.score), r.mating || r.mated) << r.score << ": " << r.why;
    }
}

TEST(Score, EveryMateTheSearchReturnsIsAMate) {
    // Mated at ply p scores p - mate_score; the search stops at MAX_PLY.
    for (int ply = 0; ply < MAX_PLY; ++ply) {
        EXPECT_TRUE(is_mated_score(ply - mate_score)) << ply;
        EXPECT_TRUE(is_mating_score(mate_score - ply)) << ply;
    }
}

}  // namespace
