// Leaper tables, magic slider lookups and the square-pair tables.
#include "core/attacks.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/core/core_helpers.h"

namespace {

using core_test::square_named;
using core_test::walked_attacks;

// ORs the named squares together, so their order is free and a repeated name changes nothing.
Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= square_bb(square_named(n));
    return b;
}

TEST(Attacks, DocumentedExamples) {
    // Bit 0 is a8 and bit 56 is a1: the top byte FE is b1 to h1, and the seven 01 bytes below it
    // are a2 to a8.
    EXPECT_EQ(rook_attacks(SQ_A1, 0), 0xFE01010101010101ULL);
    // The first blocker on each ray belongs to the attack set, whatever its colour; a5 and c1
    // behind the blockers do not.
    EXPECT_EQ(rook_attacks(SQ_A1, squares({"b1", "a4"})), squares({"a2", "a3", "a4", "b1"}));
    EXPECT_EQ(pawn_attacks[white][square_named("e4")], squares({"d5", "f5"}));
    EXPECT_EQ(pawn_attacks[black][square_named("e5")], squares({"d4", "f4"}));
    EXPECT_EQ(pawn_attacks[white][SQ_A8], 0u);
    EXPECT_EQ(pawn_attacks[black][SQ_A1], 0u);
    // Index 0 is a8. The mask leaves out h8 and a1, the last squares of its rays, because a
    // blocker there cannot change the attack set; that leaves 6 + 6 = 12 bits.
    EXPECT_EQ(rook_magics[0].mask, 0x000101010101017EULL);
    EXPECT_EQ(bishop_magics[0].mask, 0x0040201008040200ULL);
}

TEST(Attacks, LeapersDoNotWrapAroundTheBoard) {
    // With bare index steps, a8 + 15 would land on h7 and a8 + 6 on g8, so the edge files must be
    // cut off.
    EXPECT_EQ(knight_attacks[SQ_A8], squares({"b6", "c7"}));
    EXPECT_EQ(knight_attacks[SQ_H1], squares({"g3", "f2"}));
    EXPECT_EQ(king_attacks[SQ_H8], squares({"g8", "g7", "h7"}));
    EXPECT_EQ(king_attacks[square_named("a4")], squares({"a5", "b5", "b4", "a3", "b3"}));
    EXPECT_EQ(pawn_attacks[white][square_named("h4")], squares({"g5"}));
    EXPECT_EQ(pawn_attacks[black][square_named("a5")], squares({"b4"}));
    for (Square s = 0; s < 64; ++s) {
        EXPECT_LE(popcount(knight_attacks[s]), 8);
        EXPECT_GE(popcount(king_attacks[s]), 3);
    }
}

// Slices are laid out back to back in square order, one per mask subset.
TEST(Attacks, MagicSlicesAreContiguous) {
    // These pointers advance by the size each slice should have, so a gap or an overlap shows up
    // at the next square.
    const uint64_t* rook_next = rook_attack_table;
    const uint64_t* bishop_next = bishop_attack_table;
    for (Square s = 0; s < 64; ++s) {
        EXPECT_EQ(rook_magics[s].attacks, rook_next) << s;
        EXPECT_EQ(bishop_magics[s].attacks, bishop_next) << s;
        // The shift keeps as many top bits as the mask has: a8 as a rook square has 12, hence a
        // shift of 52 and 4096 entries.
        EXPECT_EQ(rook_magics[s].shift, 64 - popcount(rook_magics[s].mask)) << s;
        rook_next += size_t{1} << popcount(rook_magics[s].mask);
        bishop_next += size_t{1} << popcount(bishop_magics[s].mask);
    }
    // Rook total: 4 corners of 4096, 24 other edge squares of 2048 and 36 inner squares of 1024
    // entries.
    EXPECT_EQ(rook_next, rook_attack_table + 102400);
    EXPECT_EQ(bishop_next, bishop_attack_table + 5248);
}

// Every lookup must equal the attack set found by walking the rays.
TEST(Attacks, SliderLookupsMatchRayWalking) {
    std::mt19937_64 rng(7);
    for (Square s = 0; s < 64; ++s) {
        // Even rounds fill about 16 squares on average, odd rounds about 8. The seed is fixed, so
        // a mismatch can be reproduced.
        for (int i = 0; i < 300; ++i) {
            // Sparse and dense occupancies both matter.
            Bitboard occupied = rng() & rng() & (i % 2 ? rng() : ~Bitboard{0});
            ASSERT_EQ(rook_attacks(s, occupied), walked_attacks(s, occupied, true)) << s;
            ASSERT_EQ(bishop_attacks(s, occupied), walked_attacks(s, occupied, false)) << s;
        }
    }
}

TEST(Attacks, BetweenAndLine) {
    // The set includes the first square and excludes the second, so swapping the arguments gives a
    // different set. Neighbours yield just the first square, unaligned pairs nothing.
    EXPECT_EQ(between[SQ_A1][SQ_H8], squares({"a1", "b2", "c3", "d4", "e5", "f6", "g7"}));
    EXPECT_EQ(between[SQ_H8][SQ_A1], squares({"h8", "b2", "c3", "d4", "e5", "f6", "g7"}));
    EXPECT_EQ(between[square_named("e1")][square_named("e4")], squares({"e1", "e2", "e3"}));
    EXPECT_EQ(between[square_named("d4")][square_named("e4")], squares({"d4"}));
    EXPECT_EQ(between[square_named("b1")][square_named("c3")], 0u);  // a knight's jump
    EXPECT_EQ(line[square_named("b1")][square_named("c3")], 0u);
    EXPECT_EQ(between[square_named("a1")][square_named("b3")], 0u);
    // Unlike between, line runs from edge to edge through both squares.
    EXPECT_EQ(line[square_named("c2")][square_named("e4")],
              squares({"b1", "c2", "d3", "e4", "f5", "g6", "h7"}));
    EXPECT_EQ(line[square_named("b4")][square_named("g4")], 0x000000FF00000000ULL);
    EXPECT_EQ(line[square_named("d2")][square_named("d7")], 0x0808080808080808ULL);
}

}  // namespace
