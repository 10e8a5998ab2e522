// The keys are drawn in a fixed order from a fixed seed; these values pin
// both the generator and the order.
#include "core/zobrist.h"

#include <gtest/gtest.h>

namespace {

TEST(Zobrist, KeysHaveTheirFixedValues) {
    EXPECT_EQ(zobrist_castling[0], 0x7254022D06DA1FB3ULL);
    EXPECT_EQ(zobrist_castling[15], 0x636E661569DBEA78ULL);
    EXPECT_EQ(zobrist_piece[0][0], 0xC7EBCCFFE1FFD4DDULL);
    EXPECT_EQ(zobrist_piece[11][63], 0xE46E4EAF3B0CE69DULL);
    EXPECT_EQ(zobrist_ep[0], 0x9B04170DAB9BB49EULL);
    EXPECT_EQ(zobrist_side, 0x8CDE2BB3F885CF66ULL);
}

TEST(Zobrist, DrawingAgainGivesTheSameKeys) {
    const uint64_t piece = zobrist_piece[6][17], side = zobrist_side;
    init_zobrist();
    EXPECT_EQ(zobrist_piece[6][17], piece);
    EXPECT_EQ(zobrist_side, side);
}

}  // namespace
