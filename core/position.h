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
    // Castling geometry of the game, fixed when the FEN is set: for each
    // right (index as in core/types.h) the rook's home square, the squares
    // that must be empty (those the king and the rook cross or reach, less
    // the two themselves) and the squares the king crosses or reaches,
    // which must not be attacked (its own square is tested as a check);
    // and per square the rights that survive a move from or onto it. In
    // standard chess the rooks stand in the corners and the king on e1/e8.
    uint8_t castling_rook[4];
    Bitboard castling_empty[4];
    Bitboard castling_safe[4];
    uint8_t castling_kept[64];
    // Fischer random chess (UCI_Chess960): castling rights may name any rook
    // of the first rank, and castling is written as the king taking its rook.
    bool chess960;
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
// also gives the move number kept in `fen_move_number`), for Fischer random
// chess when `chess960` is set;
// returns 0 when set, -1 when rejected (and then neither `pos` nor
// `history` has changed). The history is restarted with the FEN's record. Besides unreadable text it rejects
// positions that the engine cannot play from: a pawn on the first or last rank, not exactly one king per
// side, material no game can reach, or the side that just moved in check. Castling rights without their king
// and rook at home, and an en-passant square that no double step can have produced, are dropped. A right's
// rook is the one its file letter names, or for K, Q, k and q the outermost rook on that side of the king;
// it must stand on the king's first rank. Without `chess960` a right is kept only for a king on e1 or e8
// and a rook in the corner, the squares of standard castling.
int set_from_fen(Position& pos, GameHistory& history, std::string text, bool chess960 = false);

// FEN text of `pos` (what "d" prints). The move number counts on from the
// FEN's, up by one after each black move made since. A castling right is
// written K, Q, k or q when its rook is the outermost one on that side of
// the king, and as the rook's file letter otherwise (upper case for white).
std::string position_to_fen(const Position& pos);

// The castling field of a FEN for `rights` in the geometry of `pos`, as
// position_to_fen writes it ("-" for none).
std::string castling_field(const Position& pos, uint8_t rights);

// UCI text of `move` in the game of `pos`: coordinates as move_to_text
// writes them, except that with `pos.chess960` castling is written as the
// king taking its own rook ("e1h1", "b8a8"). The geometry is the game's, so
// any move of a line from `pos` can be written.
std::string move_to_uci(const Position& pos, Move move);

// The pieces of colour `by` that attack square s on the board of pos;
// set_from_fen refuses a FEN whose side that just moved is attacked on its
// king's square.
Bitboard attackers_of(const Position& pos, Square s, Color by);

inline Square king_square(const Position& pos, Color c) {
    return lowest_square(pos.pieces[make_piece(king, c)]);
}
