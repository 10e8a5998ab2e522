// Legal move generation: pseudo-legal generators per colour (not in check /
// evasions) and the legality filter.
#pragma once

#include "core/position.h"

template <Color Us> void generate_pseudo_legal(MoveList& list);
template <Color Us> void generate_evasions(MoveList& list);

// Empties the list and fills it with the legal moves in generation order
// (an illegal move is replaced by the then-last move of the list).
MoveList& generate_legal(MoveList& list);

bool is_legal(Move move);
bool is_pseudo_legal(Move move);
bool attacked_by(Square s, Color c);
