// Helpers for the network tests: a from-scratch scalar accumulator written
// straight from the feature definition (independent of the engine's feature
// and row helpers), a plain scalar output layer and the FEN of the colour
// mirror. The helpers for moves and positions by text are in
// tests/test_helpers.h.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/notation.h"
#include "core/position.h"
#include "nnue/accumulator.h"
#include "nnue/evaluate.h"
#include "nnue/network.h"

namespace nnue_test {

// The king buckets by relative rank (own back rank first) and file.
constexpr int BUCKETS[8][8] = {
    {0, 1, 2, 3, 3, 2, 1, 0}, {4, 4, 5, 5, 5, 5, 4, 4}, {6, 6, 6, 6, 6, 6, 6, 6}, {7, 7, 7, 7, 7, 7, 7, 7},
    {8, 8, 8, 8, 8, 8, 8, 8}, {8, 8, 8, 8, 8, 8, 8, 8}, {9, 9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9, 9, 9},
};

// Rank of a square from `perspective`'s side: 0 = its own back rank.
inline int relative_rank(Color perspective, Square s) {
    const int rank_from_white = 7 - (s >> 3);  // rank 1 -> 0
    return perspective == white ? rank_from_white : 7 - rank_from_white;
}

inline Square king_of(const Bitboard* pieces, Color c) {
    return Square(__builtin_ctzll(pieces[c == white ? 5 : 11]));
}

inline int bucket_of(const Bitboard* pieces, Color perspective) {
    const Square k = king_of(pieces, perspective);
    return BUCKETS[relative_rank(perspective, k)][k & 7];
}
inline bool mirror_of(const Bitboard* pieces, Color perspective) {
    return (king_of(pieces, perspective) & 7) >= 4;
}

// One half as exact (unwrapped) sums: bias plus one row per piece.
using WideHalf = std::array<int32_t, HIDDEN_SIZE>;

inline WideHalf wide_half(const Bitboard* pieces, Color perspective, int bucket, bool mirror) {
    WideHalf sum;
    for (int i = 0; i < HIDDEN_SIZE; ++i) sum[i] = network_parameters.feature_biases[i];
    for (int p = 0; p < 12; ++p) {
        const int relative_piece = perspective == white ? p : (p < 6 ? p + 6 : p - 6);
        for (Bitboard b = pieces[p]; b; b &= b - 1) {
            const Square s = Square(__builtin_ctzll(b));
            const int file = mirror ? 7 - (s & 7) : (s & 7);
            const int feature = relative_piece * 64 + relative_rank(perspective, s) * 8 + file;
            const int16_t* row = network_parameters.feature_weights[bucket][feature];
            for (int i = 0; i < HIDDEN_SIZE; ++i) sum[i] += row[i];
        }
    }
    return sum;
}

inline WideHalf wide_half(const Bitboard* pieces, Color perspective) {
    return wide_half(pieces, perspective, bucket_of(pieces, perspective), mirror_of(pieces, perspective));
}

// Compares 1024 int16 lanes with the wrapped reference; reports the first difference.
inline ::testing::AssertionResult same_half(const int16_t* actual, const WideHalf& expected) {
    for (int i = 0; i < HIDDEN_SIZE; ++i)
        if (actual[i] != int16_t(expected[i]))
            return ::testing::AssertionFailure()
                   << "lane " << i << ": " << actual[i] << " != " << int16_t(expected[i]);
    return ::testing::AssertionSuccess();
}

// The output layer exactly as written: scalar, 32-bit wrap-around sums,
// divisions truncating toward zero.
inline int32_t scalar_output(const int16_t* us, const int16_t* them, int bucket) {
    uint32_t sum = 0;
    for (int half = 0; half < 2; ++half) {
        const int16_t* values = half == 0 ? us : them;
        const int16_t* weights = network_parameters.output_weights[bucket][half];
        for (int i = 0; i < HIDDEN_SIZE; ++i) {
            const int a = values[i] < 0 ? 0 : values[i] > QA ? QA : values[i];
            const int16_t low16 = int16_t(uint16_t(a * weights[i]));
            sum += uint32_t(a * low16);
        }
    }
    int32_t r = int32_t(sum) / QA + network_parameters.output_biases[bucket];
    r = int32_t(uint32_t(r) * 400u);
    return r / 16320;
}

// FEN of the current position with the colours exchanged: ranks reversed,
// white and black pieces swapped, and the side to move, the castling rights
// and the en-passant square mirrored with them.
inline std::string mirrored_fen() {
    Piece squares[64];
    for (Square s = 0; s < 64; ++s) {
        const Piece p = position.board[s ^ 56];
        squares[s] = p == no_piece ? p : Piece(p < 6 ? p + 6 : p - 6);
    }
    const BoardState& st = *position.state;
    const uint8_t rights = uint8_t((st.castling_rights >> 2) | ((st.castling_rights & 3) << 2));
    const int ep_square = st.ep_square == no_square ? no_square : st.ep_square ^ 56;
    return board_to_fen(squares, position.side_to_move ^ 1, rights, ep_square, st.halfmove_clock, 1);
}

}  // namespace nnue_test
