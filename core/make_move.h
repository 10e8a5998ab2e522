// Playing and taking back moves on the global Position.
#pragma once

#include "core/position.h"

// Plays `move` (which must be legal in the current position) and links
// `fresh` onto the chain as the new current state.
void make_move(Move move, BoardState& fresh);

// Takes back `move`, which must be the move that produced the current state.
void unmake_move(Move move);

// Moves whatever stands on `from` to the empty square `to`; no key changes.
void relocate_piece(Square from, Square to);

// make_move into a record appended to GameHistory (used by "position").
void record_move(Move move);
