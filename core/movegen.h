// Legal move generation: pseudo-legal generators per colour (not in check /
// evasions) and the legality filter.
#pragma once

#include "core/position.h"

template <Color Us> void generate_pseudo_legal(const Position& pos, MoveList& list);
template <Color Us> void generate_evasions(const Position& pos, MoveList& list);

// Empties the list and fills it with the legal moves in generation order
// (an illegal move is replaced by the then-last move of the list).
MoveList& generate_legal(const Position& pos, MoveList& list);

bool is_legal(const Position& pos, Move move);
bool is_pseudo_legal(const Position& pos, Move move);
bool attacked_by(const Position& pos, Square s, Color c);

// generate_legal for a known side to move.
template <Color Us> MoveList& generate_legal_as(const Position& pos, MoveList& list);

// The number of legal moves, counted without writing them (always equal to
// the size of the generate_legal list); perft uses it at its last ply.
int count_legal(const Position& pos);
template <Color Us> int count_legal_as(const Position& pos);
