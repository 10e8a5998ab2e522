// Text forms of the board vocabulary: square and move text in UCI
// coordinates, the FEN writer (the FEN reader is set_from_fen in
// core/position.h) and the reader of standard algebraic notation. Used by
// the UCI replies, the tools and the tests.
#pragma once

#include <string>
#include <string_view>

#include "core/types.h"

// "a8" for square 0, "h1" for square 63.
inline std::string square_text(Square s) {
    return std::string{char('a' + file_of(s)), char('8' - row_of(s))};
}

// Coordinate text of a move ("e2e4", "a7a8q"); "0000" for the null move.
// Castling is the king's own move ("e1g1").
std::string move_to_text(Move move);

// FEN text of a board given square by square (a8 first; no_piece, or any
// larger code, is an empty square) and its state fields. An en-passant
// square off the board is written "-".
std::string board_to_fen(const Piece squares[64], Color side_to_move, uint8_t castling_rights, int ep_square,
                         int halfmove_clock, int move_number);

// FEN text of the global position (what "d" prints). The position keeps no
// move number of its own: it is counted from the plies made since the
// position was set, starting at 1.
std::string position_to_fen();

// ---- Standard algebraic notation (SAN), the move text of game records.

// The legal move of the global position that SAN text names ("e4", "Nbd7",
// "R1e2", "Qh4xe1", "exd6", "e8=N", "O-O-O"), or 0 when it names no legal
// move, or more than one. A trailing "+" or "#" and annotation marks ("!",
// "?") are skipped, not checked; the capture mark "x" is optional. A pawn
// capture names its file ("exd6"), a promotion its piece (with or without
// "="), castling is "O-O" or "O-O-O" (also written with zeros), never a
// king move to the g or c file; piece letters are upper case.
Move san_to_move(std::string_view text);
