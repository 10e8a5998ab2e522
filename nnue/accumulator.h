// Per-ply accumulators with lazy incremental updates and the refresh cache.
// Each search state owns one AccumulatorStack (search/search_state.h); it is
// used only by the thread that owns that state.
#pragma once

#include <cassert>
#include <cstdint>

#include "core/types.h"
#include "nnue/network.h"

struct PieceSquare {
    uint8_t piece;
    uint8_t square;  // 255: empty slot
};

struct alignas(64) Accumulator {
    int16_t values[2][HIDDEN_SIZE];
    Bitboard piece_bitboards[12];
    uint8_t needs_update;
    uint8_t needs_refresh;
    PieceSquare added[2];
    PieceSquare removed[2];
};

struct alignas(64) RefreshEntry {
    Bitboard piece_bitboards[12];
    alignas(64) int16_t values[2][HIDDEN_SIZE];
};

constexpr int ACCUMULATOR_STACK_SIZE = 130;

struct Position;

struct AccumulatorStack {
    // Entry 0 is the root position (computed whenever count >= 1); entry k
    // describes the position after the move recorded in it; the top entry,
    // count - 1, is the current position.
    Accumulator entries[ACCUMULATOR_STACK_SIZE];
    int32_t count = 0;
    // [white king bucket][black king bucket]: the last accumulator computed
    // in that bucket pair together with its placement; reset by
    // reset_accumulators.
    RefreshEntry refresh_table[KING_BUCKET_COUNT][KING_BUCKET_COUNT];

    Accumulator& top() { return entries[count - 1]; }
};

// Rebuilds the stack root from `pos` and empties the refresh cache.
void reset_accumulators(AccumulatorStack& stack, const Position& pos);
// Records the features switched by `move`, which has just been made on
// `pos`; `entry` is the slot just above the top.
void record_move_features(Accumulator& entry, const Position& pos, Move move);
// Computes every pending entry up to the top (the top must be pending).
void update_accumulators(AccumulatorStack& stack);

// The push and pop around a searched move (`pos` is the position after it).
inline void push_accumulator(AccumulatorStack& stack, const Position& pos, Move move) {
    assert(stack.count >= 1 && stack.count < ACCUMULATOR_STACK_SIZE);
    record_move_features(stack.entries[stack.count], pos, move);
    ++stack.count;
}
inline void pop_accumulator(AccumulatorStack& stack) {
    assert(stack.count > 1);
    --stack.count;
}
