// The network's output layer: the static evaluation of a position,
// from the side to move's point of view, in centipawns.
#pragma once

#include <cstdint>

#include "nnue/network.h"

struct Position;
struct AccumulatorStack;

// The top of `stack`, which must describe `pos`, brought up to date first.
int32_t evaluate(const Position& pos, AccumulatorStack& stack);

// The output layer on two accumulator halves (1024 values each, 64-byte
// aligned): `us` belongs to the side to move. evaluate() is this on the top
// accumulator; nnue/scalar_evaluate.h computes the same integers lane by
// lane.
int32_t output_layer(const int16_t* us, const int16_t* them, int bucket);
