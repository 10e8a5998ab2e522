// Move generation: one generator for every kind of pass (captures, quiet
// moves, both; check evasions when in check), which writes pseudo-legal moves
// or counts legal ones; the legality filter and the stored-move test.
#pragma once

#include "core/position.h"

// Which moves one pass produces. Captures are the moves that take something:
// captures, en passant and the promotions that capture. Quiet moves are all
// the others, the promoting steps and castling included. A pass of one kind
// gives its moves in the order a full pass interleaves them.
enum GenKind : uint8_t { GEN_CAPTURES = 1, GEN_QUIETS = 2, GEN_ALL = 3 };

// Full passes into a list, out of check and in check.
template <Color Us> void generate_pseudo_legal(const Position& pos, MoveList& list);
template <Color Us> void generate_evasions(const Position& pos, MoveList& list);

// One pass of pseudo-legal moves for the side to move (evasions when in
// check), written from `out` in generation order while there is room below
// `limit`; what does not fit is dropped, a promotion with all four of its
// pieces. Returns the end of what was written. The move picker's generator.
template <GenKind Kind> Move* generate_moves(const Position& pos, Move* out, Move* limit);

// Empties the list and fills it with the legal moves in generation order
// (an illegal move is replaced by the then-last move of the list).
MoveList& generate_legal(const Position& pos, MoveList& list);

bool is_legal(const Position& pos, Move move);
bool is_pseudo_legal(const Position& pos, Move move);

// generate_legal for a known side to move.
template <Color Us> MoveList& generate_legal_as(const Position& pos, MoveList& list);

// The number of legal moves for a known side to move, counted by the same
// generator without writing them (always equal to the size of the
// generate_legal list); perft uses it at its last ply.
template <Color Us> int count_legal_as(const Position& pos);
