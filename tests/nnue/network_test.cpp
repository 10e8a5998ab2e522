// Feature numbering, king buckets and the embedded block.
#include "nnue/network.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/nnue/nnue_test_support.h"

using namespace nnue_test;

namespace {

// These tests pin the feature index of a piece, the king bucket and the mirror flag, using fixed
// numbers beside formulas restated from relative_rank and BUCKETS. The fixed rows would still
// catch a mistake shared by the engine and the restated formula. Squares count from a8 = 0 to h1 =
// 63, and sq turns text such as "g1" into that numbering.
Square sq(const char* text) { return make_square(text[0] - 'a', text[1] - '0'); }

TEST(NetworkFeatures, RowsOfStartPositionPieces) {
    // Start position: both kings on e-files, so bucket 3 and mirrored for both.
    struct Case {
        Piece piece;
        const char* square;
        int white_row, black_row;
    };
    const Case cases[] = {
        {white_knight, "g1", 2369, 2809},
        {white_king, "e1", 2627, 3067},
        {black_pawn, "e7", 2739, 2315},
    };
    for (const Case& c : cases) {
        // White knight on g1, mirrored: 1 * 64 + 0 * 8 + (7 - 6) = 65 for White. Black sees an
        // enemy knight on its far rank: 7 * 64 + 7 * 8 + 1 = 505.
        const auto [w, b] = feature_indices(c.piece, sq(c.square), true, true);
        EXPECT_EQ(3 * FEATURES_PER_BUCKET + w, c.white_row) << c.square;
        EXPECT_EQ(3 * FEATURES_PER_BUCKET + b, c.black_row) << c.square;
    }
}

TEST(NetworkFeatures, IndicesFollowRelativePieceAndSquare) {
    for (Piece p = 0; p < 12; ++p)
        for (Square s = 0; s < 64; ++s)
            for (int flags = 0; flags < 4; ++flags) {
                const bool wm = flags & 1, bm = flags & 2;
                const auto [w, b] = feature_indices(p, s, wm, bm);
                const int file = s & 7;
                EXPECT_EQ(w, p * 64 + relative_rank(white, s) * 8 + (wm ? 7 - file : file));
                // Black's half swaps the piece colours, so its own pieces take 0 to 5 there too.
                EXPECT_EQ(
                    b, (p < 6 ? p + 6 : p - 6) * 64 + relative_rank(black, s) * 8 + (bm ? 7 - file : file));
            }
}

TEST(NetworkFeatures, KingBucketsAndMirrorFlags) {
    for (Square s = 0; s < 64; ++s)
        for (Color c : {white, black}) {
            // For Black on b7 the relative rank is 1, so the lookup is BUCKETS[1][1] = 4; the
            // mirror flag depends on the file alone.
            EXPECT_EQ(king_bucket(c, s), BUCKETS[relative_rank(c, s)][s & 7]) << s;
            EXPECT_EQ(king_mirrored(s), (s & 7) >= 4) << s;
        }
    struct Case {
        Color side;
        const char* square;
        int bucket;
        bool mirror;
    };
    const Case cases[] = {
        {white, "d1", 3, false}, {white, "e1", 3, true},  {white, "b1", 1, false}, {white, "a1", 0, false},
        {white, "g1", 1, true},  {white, "c4", 7, false}, {white, "d4", 7, false}, {white, "a7", 9, false},
        {white, "h8", 9, true},  {black, "e8", 3, true},  {black, "a2", 9, false}, {black, "h1", 9, true},
        {black, "b7", 4, false}, {black, "f6", 6, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(king_bucket(c.side, sq(c.square)), c.bucket) << c.square;
        EXPECT_EQ(king_mirrored(sq(c.square)), c.mirror) << c.square;
    }
}

}  // namespace
