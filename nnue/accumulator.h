// Per-ply accumulators with lazy incremental updates and the refresh cache.
// Global; used by one thread at a time (the search thread during a search,
// the command loop otherwise).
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

// Entry 0 is the root position (computed whenever accumulator_count >= 1);
// entry k describes the position after the move recorded in it; the top
// entry, accumulator_count - 1, is the current position. Zero at start-up.
extern Accumulator accumulator_stack[ACCUMULATOR_STACK_SIZE];
extern int32_t accumulator_count;
// [white king bucket][black king bucket]: the last accumulator computed in
// that bucket pair together with its placement; reset by reset_accumulators.
extern RefreshEntry refresh_table[KING_BUCKET_COUNT][KING_BUCKET_COUNT];

// Rebuilds the stack root and empties the refresh cache from the global position.
void reset_accumulators();
// Records the features switched by `move`, which has just been made on the
// global position; `entry` is the slot just above the top.
void record_move_features(Accumulator& entry, Move move);
// Computes every pending entry up to the top (the top must be pending).
void update_accumulators();

// The push and pop around a searched move.
inline void push_accumulator(Move move) {
    assert(accumulator_count >= 1 && accumulator_count < ACCUMULATOR_STACK_SIZE);
    record_move_features(accumulator_stack[accumulator_count], move);
    ++accumulator_count;
}
inline void pop_accumulator() {
    assert(accumulator_count > 1);
    --accumulator_count;
}
