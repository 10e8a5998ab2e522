// Move text read against the legal moves of a position: the UCI coordinate
// text of the "position" command and the standard algebraic notation (SAN)
// of game records. Both need the move generator; the text forms that need no
// position (square and move text, FEN) are in core/notation.h.
#pragma once

#include <string>
#include <string_view>

#include "core/position.h"

// The legal move of `pos` that a move text names, or 0.
// Four characters name the first generated legal move between the two
// squares, whatever its flags (a pawn reaching the last rank: the promotion
// generated first, the queen); five characters name the promotion to the
// piece of the lower-case fifth letter n, b, r or q exactly. Any other text
// names no move. Castling is the king's move to its target square ("e1g1"),
// or with `pos.chess960` the king taking its own rook ("e1h1", "f1g1" for a
// rook on g1), and then the target square also while the king and rook stand
// on the squares of standard chess (e1 and h1, say), where that text can
// name nothing else.
Move match_move_text(const Position& pos, const std::string& text);

// The legal move of `pos` that SAN text names ("e4", "Nbd7",
// "R1e2", "Qh4xe1", "exd6", "e8=N", "O-O-O"), or 0 when it names no legal
// move, or more than one. A trailing "+" or "#" and annotation marks ("!",
// "?") are skipped, not checked; the capture mark "x" is optional. A pawn
// capture names its file ("exd6"), a promotion its piece (with or without
// "="), castling is "O-O" or "O-O-O" (also written with zeros), never a
// king move to the g or c file; piece letters are upper case.
Move san_to_move(const Position& pos, std::string_view text);
