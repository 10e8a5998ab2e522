// The Position, its chain of BoardState records and the GameHistory that
// owns the records of the game itself.
//
// Nothing here is global: each search thread owns its position and history
// (search/search_state.h), the tools own theirs. A search pushes and pops its
// own records on top of the chain and leaves `pos.state` where it found it.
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
    // The move number of the FEN text that the game was set from; the
    // number of the current position counts on from it (position_to_fen).
    int fen_move_number;
    BoardState* state;
};

// std::deque never relocates existing elements when appending at the back,
// which the `previous` pointers and `Position::state` rely on.
using GameHistory = std::deque<BoardState>;

// Empties the board (no pieces, no state).
void clear_position(Position& pos);

// Makes `to` a copy of the game in `from_pos` and `from_history`: the same
// board and the same chain of records, which `to_history` now owns. The
// source's records must all lie in its history (no search in progress).
void copy_game(const Position& from_pos, const GameHistory& from_history, Position& to_pos,
               GameHistory& to_history);

// Accepts "startpos" or a FEN text (read by read_fen, core/notation.h, which
// also gives the move number kept in `fen_move_number`);
// returns 0 when set, -1 when rejected (and then neither `pos` nor
// `history` has changed). The history is restarted with the FEN's record. Besides unreadable text it rejects
// positions that the engine cannot play from: a pawn on the first or last rank, not exactly one king per
// side, material no game can reach, or the side that just moved in check. Castling rights without their king
// and rook at home, and an en-passant square that no double step can have produced, are dropped.
int set_from_fen(Position& pos, GameHistory& history, std::string text);

// FEN text of `pos` (what "d" prints). The move number counts on from the
// FEN's, up by one after each black move made since.
std::string position_to_fen(const Position& pos);

// The pieces of colour `by` that attack square s on the board of pos;
// set_from_fen refuses a FEN whose side that just moved is attacked on its
// king's square.
Bitboard attackers_of(const Position& pos, Square s, Color by);

inline Square king_square(const Position& pos, Color c) {
    return lowest_square(pos.pieces[make_piece(king, c)]);
}
