// The network's integer forward pass written lane by lane, on any parameter
// block: the reference that the engine's vector code (nnue/accumulator.cpp,
// nnue/evaluate.cpp) equals integer for integer, and the evaluation of the
// programs that hold a block of their own: the trainer (the blocks it
// exports) and netbuild, which makes the block the network library embeds
// and so cannot link that library. Header-only; it needs nothing but the
// block's layout in nnue/network.h.
//
// The arithmetic is the engine's: accumulator lanes are 16-bit and wrap,
// activations are clamp(lane, 0, QA), each product a * low16(a * w) is
// summed in a 32-bit integer that wraps, and both divisions truncate toward
// zero. Wrapping is spelled with unsigned arithmetic, so that no signed
// operation ever overflows.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "nnue/network.h"

// The accumulator half of `perspective` for a board given square by square
// (a8 first; no_piece, or any larger code, is an empty square): the biases
// plus the row of every piece in the bucket and mirror of the perspective's
// king (the lowest one, as the engine takes it). The perspective's king must
// be on the board.
inline void scalar_accumulator_half(const NetworkParameters& net, const Piece (&board)[64], Color perspective,
                                    int16_t (&half)[HIDDEN_SIZE]) {
    const Piece own_king = make_piece(king, perspective);
    Square king_square = 0;
    while (king_square < 63 && board[king_square] != own_king) ++king_square;
    const int bucket = king_bucket(perspective, king_square);
    const bool mirror = king_mirrored(king_square);
    for (int i = 0; i < HIDDEN_SIZE; ++i) half[i] = net.feature_biases[i];
    for (Square s = 0; s < 64; ++s) {
        if (board[s] >= no_piece) continue;
        const auto [white_feature, black_feature] = feature_indices(board[s], s, mirror, mirror);
        const int16_t* row =
            net.feature_weights[bucket][perspective == white ? white_feature : black_feature];
        for (int i = 0; i < HIDDEN_SIZE; ++i) half[i] = int16_t(uint16_t(half[i]) + uint16_t(row[i]));
    }
}

// The output layer on two halves, `us` of the side to move, in output
// bucket `bucket`: what output_layer() computes with vectors.
inline int32_t scalar_output(const NetworkParameters& net, const int16_t* us, const int16_t* them,
                             int bucket) {
    uint32_t sum = 0;
    for (int side = 0; side < 2; ++side) {
        const int16_t* values = side == 0 ? us : them;
        const int16_t* weights = net.output_weights[bucket][side];
        for (int i = 0; i < HIDDEN_SIZE; ++i) {
            const int a = values[i] < 0 ? 0 : values[i] > QA ? QA : values[i];
            // |w| <= 128 keeps a * w inside 16 bits; low16 is what the
            // vector code's 16-bit multiply keeps of it in any case.
            const int low16 = int16_t(uint16_t(a * weights[i]));
            sum += uint32_t(a * low16);
        }
    }
    int32_t r = int32_t(sum) / QA + net.output_biases[bucket];
    r = int32_t(uint32_t(r) * uint32_t(EVAL_SCALE));
    return r / (QA * QB);
}

// The evaluation of a board from the side to move's point of view, in
// centipawns: evaluate() on the same position with this block. Both kings
// must be on the board.
inline int32_t scalar_evaluate(const NetworkParameters& net, const Piece (&board)[64], Color side_to_move) {
    int16_t halves[2][HIDDEN_SIZE];
    scalar_accumulator_half(net, board, white, halves[white]);
    scalar_accumulator_half(net, board, black, halves[black]);
    int pieces = 0;
    for (Square s = 0; s < 64; ++s) pieces += board[s] < no_piece;
    return scalar_output(net, halves[side_to_move], halves[side_to_move ^ 1], output_bucket(pieces));
}
