// The start positions of a PGN opening book (core/pgn_book.h): every part
// of a game record that is not a main-line move is passed over, each game
// ends where the next one's tags start or at its result, and a game whose
// FEN tag or move cannot be read is counted, not guessed at.
#include "core/pgn_book.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// One PGN text with all that reading it must give; why is printed when the case fails.
struct BookCase {
    const char* why;
    std::string text;
    // One FEN per readable game, in the order of the games in the text, since whole vectors are
    // compared.
    std::vector<std::string> fens;
    size_t unreadable;
};

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Compared as text, so clocks and en-passant field count too: the field is '-' although e7e5 was a
// double step, as no white pawn stands beside e5, and the move number is 2 after black's reply.
const std::string AFTER_E4_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
const std::string AFTER_E4_E5_NF3 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2";

TEST(PgnBook, TheFinalPositionOfEachGame) {
    // In the case with three unreadable games, black's e4, the FEN tag and 2. Ke3 each spoil one
    // game, and the fourth still gives its position, so reading must pick up again at the next
    // game. In the ambiguous case the knights on b1 and f1 both reach d2.
    const BookCase cases[] = {
        {"tags, then the move text to its result",
         "[Event \"x\"]\n[Site \"?\"]\n\n1. e4 e5 1/2-1/2\n",
         {AFTER_E4_E5},
         0},
        {"no tags; each result ends a game",
         "1. e4 e5 *\n1. e4 e5 2. Nf3 1-0\n",
         {AFTER_E4_E5, AFTER_E4_E5_NF3},
         0},
        {"a tag line after move text starts the next game, without a result",
         "[Event \"a\"]\n1. e4 e5\n[Event \"b\"]\n1. e4 e5 2. Nf3\n",
         {AFTER_E4_E5, AFTER_E4_E5_NF3},
         0},
        {"move numbers glued to their moves, and black's after a comment",
         "1.e4 {the king's pawn} 1...e5 2.Nf3 0-1\n",
         {AFTER_E4_E5_NF3},
         0},
        {"comments over lines, ; comments, nested variations, glyphs, % lines",
         "%escaped line 1. d4\n1. e4 {a comment\nover two lines 1. d4} e5 ; 2. d4 to the end of the line\n"
         "2. Nf3 (2. d4 exd4 (2... d6) 3. c3) $1 !? *\n",
         {AFTER_E4_E5_NF3},
         0},
        {"a FEN tag sets the start; black moves first",
         "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 3 40\"]\n\n40... Kd7 41. e4 *\n",
         {"8/3k4/8/8/4P3/8/8/4K3 b - - 0 41"},
         0},
        {"a game without moves is its start",
         "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n*\n[Event \"b\"]\n\n*\n",
         {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", START},
         0},
        {"an illegal move or a bad FEN tag skips the game alone",
         "1. e4 e4 *\n[FEN \"not a position\"]\n1. e4 *\n1. Nf3 Nf6 2. Ke3 *\n1. e4 e5 *\n",
         {AFTER_E4_E5},
         3},
        {"an ambiguous move skips the game", "[FEN \"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1\"]\n1. Nd2 *\n", {}, 1},
        {"CRLF line ends", "[Event \"x\"]\r\n\r\n1. e4 e5 *\r\n", {AFTER_E4_E5}, 0},
        {"nothing but blank lines and comments", "\n{nothing}\n; still nothing\n", {}, 0},
    };
    for (const BookCase& c : cases) {
        std::istringstream in(c.text);
        const PgnBook book = read_pgn_book(in);
        EXPECT_EQ(book.fens, c.fens) << c.why;
        EXPECT_EQ(book.unreadable, c.unreadable) << c.why;
    }
}

TEST(PgnBook, PgnIsToldApartFromFenByItsFirstLine) {
    // Leading spaces are passed over; then a '[' or a number followed by a dot means PGN. A digit
    // alone decides nothing, because a FEN whose first rank starts with empty squares begins with
    // one too, as in "1k6/...". An empty line counts as not PGN.
    const std::pair<const char*, bool> cases[] = {
        {"[Event \"x\"]", true},
        {"  [Event \"x\"]", true},
        {"1. e4 e5", true},
        {"1.e4", true},
        {"12... Nf6", true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
        {"8/8/8/8/8/8/8/K1k5 w - - 0 1", false},  // a digit first, but no dot
        {"1k6/8/8/8/8/8/8/K7 b - - hmvc 0; fmvn 1;", false},
        {"# a comment", false},
        {"", false},
    };
    for (const auto& [line, pgn] : cases) EXPECT_EQ(looks_like_pgn(line), pgn) << line;
}

}  // namespace
