// The network's output layer: the static evaluation of the global position,
// from the side to move's point of view, in centipawns.
#pragma once

#include <cstdint>

int32_t evaluate();

// Output bucket for the number of pieces on the board: (n - 2) / 4, so 2..5
// pieces use bucket 0 and 30..32 bucket 7.
constexpr int output_bucket(int piece_count) { return (piece_count - 2) / 4; }

// The output layer on two accumulator halves (1024 values each, 64-byte
// aligned): `us` belongs to the side to move. evaluate() is this on the top
// accumulator.
int32_t output_layer(const int16_t* us, const int16_t* them, int bucket);
