// Move encoding and the small square and bitboard operations.
#include "core/types.h"

#include <gtest/gtest.h>

namespace {

// Packs moves with build_move and unpacks them again, then tries the bitboard and piece helpers. A
// move holds the from square in bits 0 to 5, the to square in bits 6 to 11 and the flag from bit
// 12, with a8 as square 0 and h1 as 63: for e2e4, 52 + 36 * 64 + 1 * 4096 is 0x1934.
TEST(MoveEncoding, MatchesTheDocumentedValues) {
    struct Row {
        const char* name;
        Square from, to;
        int flag;
        Move expected;
    };
    const Row rows[] = {
        {"e2e4", 52, 36, double_push, 0x1934},
        {"e1g1", 60, 62, king_castle, 0x2FBC},
        {"e1c1", 60, 58, queen_castle, 0x3EBC},
        {"e8g8", 4, 6, king_castle, 0x2184},
        {"g1f3", 62, 45, quiet, 0x0B7E},
        {"a7a8q", 8, 0, promo_queen, 0xB008},
        {"b7xa8q", 9, 0, promo_capture_queen, 0xF009},
        {"e5xd6 e.p.", 28, 19, en_passant, 0x54DC},
    };
    for (const Row& r : rows) {
        Move m = build_move(r.from, r.to, r.flag);
        EXPECT_EQ(m, r.expected) << r.name;
        EXPECT_EQ(move_from(m), r.from) << r.name;
        EXPECT_EQ(move_to(m), r.to) << r.name;
        EXPECT_EQ(move_flag(m), r.flag) << r.name;
        // Flags 8 to 11 promote without capturing and 12 to 15 do both, so a7a8q (11) is no
        // capture while b7xa8q (15) is. En passant needs its own term because its flag, 5, is
        // below 12.
        EXPECT_EQ(is_capture(m), r.flag == capture || r.flag == en_passant || r.flag >= 12) << r.name;
        EXPECT_EQ(is_promotion(m), r.flag >= 8) << r.name;
        EXPECT_NE(m, Move(0)) << r.name;
    }
}

TEST(MoveEncoding, PromotionPieces) {
    const std::pair<int, int> rows[] = {
        {promo_knight, knight}, {promo_bishop, bishop},         {promo_rook, rook},
        {promo_queen, queen},   {promo_capture_knight, knight}, {promo_capture_queen, queen},
    };
    for (auto [flag, type] : rows) EXPECT_EQ(promotion_type(build_move(8, 0, flag)), type);
}

TEST(Bitboards, IterationRunsFromTheLowestSquare) {
    // Set out of order, so that 5, 17, 63 below can come only from the bit positions.
    Bitboard b = square_bb(63) | square_bb(5) | square_bb(17);
    EXPECT_EQ(popcount(b), 3);
    EXPECT_EQ(pop_lowest(b), 5);
    EXPECT_EQ(pop_lowest(b), 17);
    EXPECT_EQ(pop_lowest(b), 63);
    EXPECT_EQ(b, 0u);
}

TEST(Pieces, CodesColoursAndTypes) {
    EXPECT_EQ(make_piece(knight, black), black_knight);
    EXPECT_EQ(color_of(white_king), white);
    EXPECT_EQ(color_of(black_pawn), black);
    EXPECT_EQ(type_of(black_queen), queen);
    EXPECT_EQ(std::string(PIECE_LETTERS).size(), 13u);
    EXPECT_EQ(PIECE_LETTERS[black_knight], 'n');
}

}  // namespace
