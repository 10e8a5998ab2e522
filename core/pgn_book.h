// The start positions of an opening book in PGN: the position each game's
// moves end in. Such a book is games of a few opening moves each, with or
// without tags; a game that starts elsewhere than the start position says
// so with a [FEN "..."] tag.
#pragma once

#include <istream>
#include <string>
#include <vector>

struct PgnBook {
    std::vector<std::string> fens;  // the final position of each readable game, in order
    size_t unreadable = 0;  // games skipped: a FEN tag or a move that names no legal move
};

// Reads every game of the text: its tag pairs (only FEN counts; a tag line
// after move text starts the next game) and its main line, up to the result
// ("1-0", "0-1", "1/2-1/2", "*"), the next game's tags or the end of the
// text. Move numbers ("1.", "12..."), comments ({...} and ; to the end of
// the line), variations ((...), nested), annotation glyphs ($n) and lines
// that start with '%' are skipped; moves are SAN (core/move_text.h). A game
// with no moves and no tags gives nothing.
PgnBook read_pgn_book(std::istream& in);

// Whether a text that starts with `line` (its first line that is not blank)
// is PGN rather than FEN/EPD: it opens with a tag ('[') or a move number
// ("1." or "1..."), which no FEN does.
bool looks_like_pgn(const std::string& line);
