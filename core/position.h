// The single global Position, its chain of BoardState records and the
// GameHistory that owns the records of the game itself.
//
// Between searches only the main thread touches these; while a search runs
// only the search thread does (it pushes and pops its own records on top of
// the chain and leaves `position.state` where it found it).
#pragma once

#include <deque>
#include <string>

#include "core/types.h"

struct BoardState {
    uint16_t halfmove_clock;
    uint8_t castling_rights;
    uint8_t ep_square;
    uint64_t piece_key;
    uint64_t castling_key;
    uint64_t ep_key;
    uint64_t side_key;
    uint16_t plies_from_null;
    // Fields below are recomputed for every record.
    uint64_t key;
    Piece captured;
    Bitboard pinned;
    Bitboard checkers;
    Bitboard check_mask;  // meaningful only while checkers != 0
    BoardState* previous;
    uint8_t repetitions;
};

struct Position {
    Piece board[64];
    Bitboard pieces[12];
    Bitboard occupancy[2];
    Bitboard occupied;
    Color side_to_move;
    BoardState* state;
};

extern Position position;

// std::deque never relocates existing elements when appending at the back,
// which the `previous` pointers and `position.state` rely on.
using GameHistory = std::deque<BoardState>;
extern GameHistory game_history;

void clear_position();

// Accepts "startpos" or a FEN text (read by read_fen, core/notation.h);
// returns 0 when set, -1 when rejected (and then nothing global has
// changed). Besides unreadable text it rejects positions that the engine
// cannot play from: a pawn on the first or last rank, not exactly one king
// per side, material no game can reach, or the side that just moved in
// check. Castling rights without their king and rook at home, and an
// en-passant square that no double step can have produced, are dropped.
int set_from_fen(std::string text);

Bitboard compute_pinned();

inline Square king_square(Color c) { return lowest_square(position.pieces[make_piece(king, c)]); }
