// Text forms of the board vocabulary that need no position, each with its
// writer and its reader: square and move text in UCI coordinates, and FEN
// text given field by field. The position's own FEN is read and written in
// core/position.h (set_from_fen, position_to_fen) through these; move text
// read against the legal moves is in core/move_text.h.
#pragma once

#include <string>

#include "core/types.h"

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

// FEN text of a board given square by square (a8 first; no_piece, or any
// larger code, is an empty square) and its state fields. An en-passant
// square off the board is written "-".
std::string board_to_fen(const Piece squares[64], Color side_to_move, uint8_t castling_rights, int ep_square,
                         int halfmove_clock, int move_number);
// The same with the castling field given as text.
std::string board_to_fen(const Piece squares[64], Color side_to_move, const std::string& castling,
                         int ep_square, int halfmove_clock, int move_number);

// The largest move number read; larger ones read as this.
constexpr int MAX_MOVE_NUMBER = 1'000'000'000;

// The fields of a FEN text as written, before any check of the position
// they describe.
struct FenFields {
    Piece squares[64];  // a8 first; no_piece where empty
    Color side_to_move;
    uint8_t castling_rights;  // the letters given, whether or not the pieces allow them
    // Per right (index as in core/types.h): the rook's file that a file
    // letter named, or -1 for K, Q, k and q (the outermost rook).
    int8_t castling_files[4];
    int ep_square;  // any square the text names, or no_square
    uint16_t halfmove_clock;
    int move_number;  // 1 to MAX_MOVE_NUMBER
};

// Reads a FEN text, or "startpos" for the standard start position. White
// space around the text is ignored; inside it the fields are separated by
// single spaces. The placement runs from a8 to h1 in piece letters and
// digits 1..8 with "/" anywhere (only the total of 64 squares is checked);
// the side to move is "w" or "b"; the castling field is "-", empty, or up to
// four of the letters K, Q, k, q and the file letters A..H (white) and a..h
// (black), which name the rook: on the king's h-side a king-side right, on
// its a-side a queen-side one (a file letter of a side whose king is not on
// its first rank, or of the king's own file, gives no right); the
// en-passant field is "-" or a square.
// The half-move clock may follow, and then also the move number; the clock's
// digits (after an optional sign) are clamped to 0..65535 (a negative clock
// reads as 0). The move number is the sixth field when that is all digits
// and not 0, or else, on an EPD line, the number of its "fmvn" operation
// ("... - hmvc 3; fmvn 12;"); 1 when there is neither. False, with `out`
// unspecified, on anything else.
bool read_fen(std::string text, FenFields& out);
