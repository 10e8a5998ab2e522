// Games in PGN, as a match runner writes them (fastchess's -pgnout) and as
// OpenBench hands them back (the same games, move numbers and most tags
// dropped, bzip2-compressed), read into the game format. Every move of such
// a record carries the comment of its engine: "{+0.35/12 0.123s, n=4021,
// sd=14}" (the score in pawns from the mover's view and the depth; "+M5" is
// a mate), "{book}" for a move of the opening book and "{unknown}" (or no
// comment) for a move without a score.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/position.h"
#include "tools/datafile/game_format.h"
#include "tools/datafile/text_input.h"

namespace datafile {

struct PgnMove {
    std::string san;
    std::string comment;  // the comments that follow the move, joined by a space
};

struct PgnGame {
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<PgnMove> moves;  // the main line; variations are skipped
    std::string result;  // the closing marker: "1-0", "0-1", "1/2-1/2", "*"; "" when the text ends first

    // The value of a tag, "" when the game has none.
    std::string tag(std::string_view name) const;
};

// Splits a PGN text (plain or bzip2) into games. A game is its tag lines and
// its move text up to the closing marker; a tag line after move text also
// starts a new game. Move numbers, annotation glyphs ($n), ";" comments and
// "%" lines are skipped.
class PgnReader {
public:
    bool open(const std::string& path) { return input.open(path); }
    // False at the end of the text.
    bool next(PgnGame& game);
    // False when the text could not be read to its end (error()).
    bool close() { return input.close(); }
    const std::string& error() const { return input.error(); }

private:
    TextInput input;
    std::string held_line;  // the tag line that started the next game
    bool holding = false;
};

// The largest score a move comment reads: larger ones read as this.
constexpr int MAX_COMMENT_CENTIPAWNS = 1000000;

// What an engine's move comment says.
struct MoveComment {
    enum Kind { score, mate, book, unknown } kind = unknown;
    int centipawns = 0;  // score: the mover's view, within +-MAX_COMMENT_CENTIPAWNS
    int mate_moves = 0;  // mate: moves to mate, negative when the mover is mated
    int depth = 0;
};
MoveComment read_move_comment(std::string_view comment);

struct PgnVerdict {
    // taken: the record is filled. skipped: the game holds no data (it is
    // unfinished, "*" or without a closing marker; of another variant; or
    // ended by a fault, time forfeit, illegal move or disconnection, so that
    // its result says nothing of the position). rejected: its text is wrong
    // (a move that is not legal, a start that is not a position, results
    // that disagree).
    enum Kind { taken, skipped, rejected } kind = taken;
    std::string why;  // for skipped and rejected
};

// Plays the game on a position of its own (`states` holds the records of its
// moves) and fills `record`: the start (the FEN tag, or the start position),
// every move with its score (white's view, on the search's scale: the
// comment's printed centipawns mapped back through search/wdl_model.h with
// the material before the move; 0 for a book or unknown move) and datagen's training flag
// (is_training_position: a scored move of a completed search, not a mate, not a capture or promotion, not in
// check), the result, and the ending that the final position shows (checkmate, stalemate, repetition, fifty
// moves, insufficient material; otherwise the match runner adjudicated it).
PgnVerdict pgn_to_game(const PgnGame& pgn, GameRecord& record, std::vector<BoardState>& states);

}  // namespace datafile
