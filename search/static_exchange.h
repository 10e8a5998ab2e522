// Static exchange evaluation: the material balance of the capture sequence
// on a move's target square, for the side making the move.
#pragma once

#include <cstdint>

#include "core/types.h"

struct Position;

// Exchange values by piece type (pawn .. king); the king is never captured in
// an exchange, so it counts 0. Also the piece values of quiescence's delta test.
constexpr int16_t SEE_PIECE_VALUES[6] = {126, 781, 825, 1276, 2538, 0};

// Both sides recapture on the target square with their least valuable piece
// (kings never take part); sliders behind a vacated square join in. Reads the
// position `pos`; the move must be pseudo-legal there.
int static_exchange(const Position& pos, Move move);
