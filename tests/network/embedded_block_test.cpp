// Properties every embedded network block must have, checked on the block
// the engine is built with (QUILLFEN_NET), whichever it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/nnue/nnue_test_support.h"
#include "tests/test_helpers.h"

using namespace nnue_test;
using test_helpers::set_position;

namespace {

TEST(NetworkBlock, IsAlignedAndReadByTheRowAccessors) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&quillfen_network_blob) % 64, 0u);
    EXPECT_EQ(feature_row(3, 65), quillfen_network_blob.feature_weights[0][0] + 2369 * HIDDEN_SIZE);
    EXPECT_EQ(bias_row(), quillfen_network_blob.feature_biases);
    EXPECT_EQ(output_weight_half(7, 1), quillfen_network_blob.output_weights[7][1]);
}

TEST(NetworkBlock, OutputWeightsFitTheSixteenBitProduct) {
    for (auto& bucket : quillfen_network_blob.output_weights)
        for (auto& half : bucket)
            for (int16_t w : half) ASSERT_LE(w < 0 ? -w : w, 128);
}

// Pawns on the first and last rank and the own king on files e..h (the
// perspective is mirrored so that its king always stands on a..d) can never
// be active; their rows must be zero.
TEST(NetworkBlock, RowsThatCanNeverBeActiveAreZero) {
    for (int bucket = 0; bucket < KING_BUCKET_COUNT; ++bucket)
        for (int feature = 0; feature < FEATURES_PER_BUCKET; ++feature) {
            const int piece = feature / 64, relative_square = feature % 64;
            const int rank = relative_square / 8, file = relative_square % 8;
            const bool pawn_on_end_rank = piece % 6 == 0 && (rank == 0 || rank == 7);
            const bool mirrored_own_king = piece == 5 && file >= 4;
            if (!pawn_on_end_rank && !mirrored_own_king) continue;
            for (int16_t v : quillfen_network_blob.feature_weights[bucket][feature])
                ASSERT_EQ(v, 0) << "bucket " << bucket << " feature " << feature;
        }
}

// No lane may wrap: for positions with at most 16 pieces per side the exact
// sums of every half stay inside 16 bits. This holds for any block in use.
TEST(NetworkBounds, ExtremePlacementsDoNotWrapLanes) {
    const char* fens[] = {
        "rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1",
        "RNBQKBNR/QQQQQQQQ/8/8/8/8/qqqqqqqq/rnbqkbnr w - - 0 1",
        "rrrrkrrr/8/8/8/8/8/8/RRRRKRRR w - - 0 1",
        "rnbq1bnr/PPPPPPPP/8/k7/7K/8/pppppppp/RNBQ1BNR w - - 0 1",
        "K7/pppppppp/8/8/8/8/PPPPPPPP/7k w - - 0 1",
        "startpos",
    };
    for (const char* fen : fens) {
        set_position(fen);
        for (Color c : {white, black}) {
            const WideHalf sums = wide_half(position.pieces, c);
            for (int i = 0; i < HIDDEN_SIZE; ++i) {
                ASSERT_GE(sums[i], -32768) << fen << " lane " << i;
                ASSERT_LE(sums[i], 32767) << fen << " lane " << i;
            }
        }
    }
}

// The tools evaluate a block with the scalar reference; on the embedded
// block, whose values are those of a trained network, it must give what the
// engine gives.
TEST(NetworkBlock, EngineEqualsScalarReference) { EXPECT_GT(compare_with_scalar_reference(5), 150); }

// Whatever the block, a queen more is a large advantage for either side to
// move, and the start position is close to level.
TEST(NetworkBlock, SeesMaterial) {
    set_position("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_GT(evaluate(position, accumulators), 400);
    set_position("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_LT(evaluate(position, accumulators), -400);
    set_position("startpos");
    EXPECT_LT(std::abs(evaluate(position, accumulators)), 100);
}

}  // namespace
