// The network's output layer: the static evaluation of the global position,
// from the side to move's point of view, in centipawns.
#pragma once

#include <cstdint>

#include "nnue/network.h"

int32_t evaluate();

// The output layer on two accumulator halves (1024 values each, 64-byte
// aligned): `us` belongs to the side to move. evaluate() is this on the top
// accumulator; nnue/scalar_evaluate.h computes the same integers lane by
// lane.
int32_t output_layer(const int16_t* us, const int16_t* them, int bucket);
