// Random start positions for self-play: a line of an opening book (or the
// standard start position when there is no book), then random legal plies,
// kept only when a short search finds it balanced. The data generator
// (tools/datagen) starts its games with these draws and the engine's
// "genfens" command prints them for a match runner, so that both give the
// same starts for the same seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Random plies after a book line; from the start position, which every
// draw shares, twice as many, so that starts rarely repeat.
constexpr int RANDOM_PLIES_AFTER_BOOK = 4;
constexpr int RANDOM_PLIES_FROM_START = 8;

// The table size of self-play's searches (datagen's default --hash). The
// quick search of a start, and so which starts are kept, can depend on it.
constexpr uint32_t SELFPLAY_HASH_MIB = 16;

struct SearchState;

// Where the starts come from: the book's lines, or random Fischer random
// positions (one back-rank arrangement of the 960 for both sides) or double
// Fischer random ones (one for each side), drawn per start.
enum class StartVariant : uint8_t { book, fischer_random, double_fischer_random };

struct StartRules {
    StartVariant variant = StartVariant::book;
    int random_plies = RANDOM_PLIES_AFTER_BOOK;
    int balance_limit = 250;  // drop starts whose quick score is beyond this (centipawns; 0: keep all)
    uint32_t balance_nodes = 2000;  // node limit of that quick search (0: no search, keep all)
    int depth = 64;  // depth limit of that quick search
};

// The FEN of the Fischer random start with back ranks `white_index` and
// `black_index` (0 to 959 in the usual numbering, 518 the standard start),
// with all four castling rights.
std::string fischer_random_fen(int white_index, int black_index);

// The start lines of an opening book: FEN or EPD, one per line (blank lines
// and lines that start with '#' are skipped; every other line is kept, so
// that the draws of a book do not depend on which lines can be read), or
// PGN (told by its first line, core/pgn_book.h): the final position of each
// game that can be read, as FEN.
struct OpeningBook {
    std::vector<std::string> lines;
    // Why the book gives no start, "" when it gives some (then `lines` holds
    // at least one position with a legal move): a file that is missing, a
    // folder or unreadable, a book without lines, or one whose lines or
    // games give no position to play from.
    std::string error;
};
OpeningBook load_openings(const std::string& path);
// The book of a run without one: the start position alone.
std::vector<std::string> start_position_book();

// A uniform draw below n from the raw 64-bit output: the generator's output
// sequence is fixed by the standard, unlike its distributions.
inline uint64_t random_below(std::mt19937_64& rng, uint64_t n) {
    return uint64_t((unsigned __int128)rng() * n >> 64);
}

// The generator seed of stream k of a run seeded with `seed` (datagen's
// worker k; "genfens" uses stream 0, as a datagen run with one worker).
uint64_t stream_seed(uint64_t seed, int k);

struct StartDraw {
    size_t line = 0;  // the book line of the start (for Fischer random ones, white's arrangement)
    int attempts = 0;  // starts tried, the accepted one included
    uint64_t nodes = 0;  // nodes of the quick searches
};

// Starts a new game on the state (start_new_game), then draws starts until
// one has a legal move and passes the balance check. Book lines are read for
// Fischer random chess, so that the castling rights of a Fischer random book
// stay (a standard line reads as it always does); a Fischer random draw is
// kept only while its castling rooks are the outermost ones, which a FEN's
// K, Q, k and q name (as the game files store the start). Leaves it as the
// state's position, with the book line's and the random plies in its game
// history (repetitions count from the book line). The same generator state
// gives the same start. Throws std::runtime_error when 10,000 draws give no
// playable start.
StartDraw draw_random_start(SearchState& state, const std::vector<std::string>& openings,
                            const StartRules& rules, std::mt19937_64& rng);
