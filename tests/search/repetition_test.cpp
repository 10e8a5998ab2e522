// Cuckoo tables of reversible moves and the upcoming-repetition test.
#include "search/repetition.h"

#include <gtest/gtest.h>

#include "core/attacks.h"
#include "core/zobrist.h"
#include "tests/search/search_helpers.h"
#include "tests/test_helpers.h"

namespace {

TEST(Cuckoo, EveryReversiblePieceMoveIsStoredOnce) {
    search_test::fresh_search_state();
    init_cuckoo();
    int filled = 0;
    for (int i = 0; i < CUCKOO_SIZE; ++i) filled += cuckoo_moves[i] != 0;
    EXPECT_EQ(filled, 3668);

    // Every pair can be found at one of its two slots, with its move.
    int found = 0;
    for (Piece p = white_knight; p <= black_king; ++p) {
        if (p == black_pawn) continue;
        for (Square a = 0; a < 64; ++a)
            for (Square b = a + 1; b < 64; ++b) {
                Bitboard reach = type_of(p) == knight   ? knight_attacks[a]
                                 : type_of(p) == bishop ? bishop_attacks(a, 0)
                                 : type_of(p) == rook   ? rook_attacks(a, 0)
                                 : type_of(p) == queen  ? queen_attacks(a, 0)
                                                        : king_attacks[a];
                if (!(reach & square_bb(b))) continue;
                const uint64_t key = zobrist_piece[p][a] ^ zobrist_piece[p][b] ^ zobrist_side;
                int slot = cuckoo_hash1(key);
                if (cuckoo_keys[slot] != key) slot = cuckoo_hash2(key);
                ASSERT_EQ(cuckoo_keys[slot], key);
                EXPECT_EQ(cuckoo_moves[slot], build_move(a, b, quiet));
                ++found;
            }
    }
    EXPECT_EQ(found, 3668);
}

struct UpcomingRepetition : testing::Test {
    void SetUp() override { search_test::fresh_search_state(); }
};

TEST_F(UpcomingRepetition, CycleInsideTheSearchTree) {
    test_helpers::set_position("startpos", "g1f3 g8f6 f3g1");
    // Black can return to the start position with Ng8.
    EXPECT_TRUE(has_upcoming_repetition(position, 4));  // start position lies inside the tree
    EXPECT_FALSE(has_upcoming_repetition(position, 3));  // at the root, seen only once
    EXPECT_FALSE(has_upcoming_repetition(position, 0));
}

TEST_F(UpcomingRepetition, CycleBeforeTheRootNeedsASecondOccurrence) {
    test_helpers::set_position("startpos", "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1");
    ASSERT_EQ(position.state->previous->previous->previous->repetitions, 2);
    EXPECT_TRUE(has_upcoming_repetition(position, 0));
    EXPECT_TRUE(has_upcoming_repetition(position, 2));
}

TEST_F(UpcomingRepetition, ShortOrIrreversibleHistoryHasNoCycle) {
    test_helpers::set_position("startpos", "g1f3 g8f6");
    EXPECT_FALSE(has_upcoming_repetition(position, 10));  // only two plies back
    test_helpers::set_position("startpos", "g1f3 e7e5 f3g1");  // the pawn move cannot be undone
    EXPECT_FALSE(has_upcoming_repetition(position, 10));
}

TEST_F(UpcomingRepetition, ReturningMoveMustLeaveTheLowerSquareEmpty) {
    // The stored king move d8-e8 runs from the lower square d8: with the king
    // standing on d8 the occupancy test fails and the cycle is not reported.
    test_helpers::set_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2 e8d8 a2a1");
    EXPECT_FALSE(has_upcoming_repetition(position, 10));
    // Going back from f8 to e8 starts on the higher square: reported.
    test_helpers::set_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a2 e8f8 a2a1");
    EXPECT_TRUE(has_upcoming_repetition(position, 10));
}

TEST_F(UpcomingRepetition, KnightReturnIsNeverBlocked) {
    test_helpers::set_position("4k3/8/8/8/8/8/1n6/R3K3 w - - 0 1", "a1a3 b2d1 a3a1");
    // Black's knight can go back d1-b2 (a knight is never blocked).
    EXPECT_TRUE(has_upcoming_repetition(position, 10));
}

}  // namespace
