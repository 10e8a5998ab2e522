// Per-ply accumulators with lazy incremental updates and the refresh cache.
// Global; used by one thread at a time (the search thread during a search,
// the command loop otherwise).
#pragma once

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

extern Accumulator accumulator_stack[ACCUMULATOR_STACK_SIZE];
extern int32_t accumulator_count;
extern RefreshEntry refresh_table[KING_BUCKET_COUNT][KING_BUCKET_COUNT];

void reset_accumulators();
void record_move_features(Accumulator& entry, Move move);
void update_accumulators();

// The push and pop around a searched move.
inline void push_accumulator(Move move) {
    record_move_features(accumulator_stack[accumulator_count], move);
    ++accumulator_count;
}
inline void pop_accumulator() { --accumulator_count; }
