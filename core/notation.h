// Text forms of the board vocabulary, each with its writer and its reader:
// square and move text in UCI coordinates, and FEN text (set_from_fen in
// core/position.h reads a FEN into a Position through read_fen);
// and the reader of standard algebraic notation. Used by the UCI commands
// and replies, the tools and the tests.
#pragma once

#include <string>
#include <string_view>

#include "core/types.h"

struct Position;

// "a8" for square 0, "h1" for square 63.
inline std::string square_text(Square s) {
    return std::string{char('a' + file_of(s)), char('8' - row_of(s))};
}

// Coordinate text of a move ("e2e4", "a7a8q"); "0000" for the null move.
// Castling is the king's own move ("e1g1").
std::string move_to_text(Move move);

// The square named by the two characters at text[at] ("a8" is 0, "h1" 63),
// or -1 when they name none or the text ends first.
Square square_from_text(const std::string& text, size_t at);

// The legal move of `pos` that a move text names, or 0.
// Four characters name the first generated legal move between the two
// squares, whatever its flags (a pawn reaching the last rank: the promotion
// generated first, the queen); five characters name the promotion to the
// piece of the lower-case fifth letter n, b, r or q exactly. Any other text
// names no move.
Move match_move_text(const Position& pos, const std::string& text);

// FEN text of a board given square by square (a8 first; no_piece, or any
// larger code, is an empty square) and its state fields. An en-passant
// square off the board is written "-".
std::string board_to_fen(const Piece squares[64], Color side_to_move, uint8_t castling_rights, int ep_square,
                         int halfmove_clock, int move_number);

// The fields of a FEN text as written, before any check of the position
// they describe.
struct FenFields {
    Piece squares[64];  // a8 first; no_piece where empty
    Color side_to_move;
    uint8_t castling_rights;  // the letters given, whether or not the pieces allow them
    int ep_square;  // any square the text names, or no_square
    uint16_t halfmove_clock;
};

// Reads a FEN text, or "startpos" for the standard start position. White
// space around the text is ignored; inside it the fields are separated by
// single spaces. The placement runs from a8 to h1 in piece letters and
// digits 1..8 with "/" anywhere (only the total of 64 squares is checked);
// the side to move is "w" or "b"; the castling field is "-", empty, or up to
// four of the letters K, Q, k, q; the en-passant field is "-" or a square.
// The half-move clock may follow, and then also the move number, which is
// not read; the clock's digits (after an optional sign) are kept modulo
// 65536. False, with `out` unspecified, on anything else.
bool read_fen(std::string text, FenFields& out);

// FEN text of `pos` (what "d" prints). The position keeps no
// move number of its own: it is counted from the plies made since the
// position was set, starting at 1.
std::string position_to_fen(const Position& pos);

// ---- Standard algebraic notation (SAN), the move text of game records.

// The legal move of `pos` that SAN text names ("e4", "Nbd7",
// "R1e2", "Qh4xe1", "exd6", "e8=N", "O-O-O"), or 0 when it names no legal
// move, or more than one. A trailing "+" or "#" and annotation marks ("!",
// "?") are skipped, not checked; the capture mark "x" is optional. A pawn
// capture names its file ("exd6"), a promotion its piece (with or without
// "="), castling is "O-O" or "O-O-O" (also written with zeros), never a
// king move to the g or c file; piece letters are upper case.
Move san_to_move(const Position& pos, std::string_view text);
