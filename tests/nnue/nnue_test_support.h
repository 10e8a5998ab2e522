// Helpers for the network tests: a from-scratch scalar accumulator written
// straight from the feature definition (independent of the engine's feature
// and row helpers) and the FEN of the colour mirror; the scalar output layer
// is the one the tools use (nnue/scalar_evaluate.h). The helpers for moves and positions by text are in
// tests/test_helpers.h.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/notation.h"
#include "core/position.h"
#include "nnue/accumulator.h"
#include "nnue/evaluate.h"
#include "nnue/network.h"
#include "nnue/scalar_evaluate.h"
#include "tests/test_helpers.h"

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
    for (int i = 0; i < HIDDEN_SIZE; ++i) sum[i] = quillfen_network_blob.feature_biases[i];
    for (int p = 0; p < 12; ++p) {
        const int relative_piece = perspective == white ? p : (p < 6 ? p + 6 : p - 6);
        for (Bitboard b = pieces[p]; b; b &= b - 1) {
            const Square s = Square(__builtin_ctzll(b));
            const int file = mirror ? 7 - (s & 7) : (s & 7);
            const int feature = relative_piece * 64 + relative_rank(perspective, s) * 8 + file;
            const int16_t* row = quillfen_network_blob.feature_weights[bucket][feature];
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

// Random games from a few starts, played as the search plays them (one
// accumulator pushed per move, updated lazily by evaluate(position, accumulators)): after every
// move evaluate(position, accumulators) must equal the scalar reference of nnue/scalar_evaluate.h
// on the same board with the embedded block, and the top accumulator its
// halves. Returns the number of positions compared.
inline int compare_with_scalar_reference(uint64_t seed) {
    const char* starts[] = {
        "startpos",
        "r3k2r/pppq1ppp/2n2n2/2bpp3/2BPP1b1/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1",
        "8/5pk1/6p1/8/3K4/8/5P2/8 b - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    uint64_t state = seed;
    auto next = [&state](uint64_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % n;
    };
    int compared = 0;
    for (const char* start : starts) {
        EXPECT_EQ(set_from_fen(position, game_history, start), 0) << start;
        reset_accumulators(accumulators, position);
        BoardState frames[60];
        for (int ply = 0; ply < 60; ++ply) {
            MoveList list;
            generate_legal(position, list);
            if (list.count() == 0) break;
            const Move m = list.moves[next(list.count())];
            make_move(position, m, frames[ply]);
            push_accumulator(accumulators, position, m);
            const int32_t engine = evaluate(position, accumulators);
            const int32_t reference =
                scalar_evaluate(quillfen_network_blob, position.board, position.side_to_move);
            const Accumulator& top = accumulators.entries[accumulators.count - 1];
            for (Color c : {white, black}) {
                int16_t half[HIDDEN_SIZE];
                scalar_accumulator_half(quillfen_network_blob, position.board, c, half);
                EXPECT_EQ(std::memcmp(half, top.values[c], sizeof half), 0)
                    << start << " ply " << ply << " colour " << int(c);
            }
            EXPECT_EQ(engine, reference) << start << " ply " << ply << ": " << position_to_fen(position);
            ++compared;
        }
    }
    return compared;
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
