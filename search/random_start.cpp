#include "search/random_start.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/pgn_book.h"
#include "core/position.h"
#include "core/splitmix64.h"
#include "search/move_search.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

// Whether one of the lines sets a position with a legal move.
bool has_playable_line(const std::vector<std::string>& lines) {
    const auto pos = std::make_unique<Position>();
    GameHistory history;
    MoveList legal;
    // Read as the draws read them, with Fischer random castling.
    for (const std::string& line : lines)
        if (set_from_fen(*pos, history, line, true) == 0 && generate_legal(*pos, legal).count() > 0)
            return true;
    return false;
}

}  // namespace

OpeningBook load_openings(const std::string& path) {
    OpeningBook book;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        book.error = "the book " + path + " does not exist";
        return book;
    }
    if (std::filesystem::is_directory(status)) {
        book.error = "the book " + path + " is a folder, not a file";
        return book;
    }
    std::ifstream in(path);
    if (!in) {
        book.error = "cannot read the book " + path + ": " + std::strerror(errno);
        return book;
    }

    std::vector<std::string> lines;
    bool pgn = false, first = true;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        if (first && looks_like_pgn(line)) {
            pgn = true;
            break;
        }
        first = false;
        if (line[0] != '#') lines.push_back(line);
    }
    if (pgn) {
        in.clear();
        in.seekg(0);
        PgnBook games = read_pgn_book(in);
        lines = std::move(games.fens);
        if (lines.empty()) {
            book.error = "no game of the PGN book " + path + " can be read (" +
                         std::to_string(games.unreadable) +
                         (games.unreadable == 1 ? " game has" : " games have") +
                         " a FEN tag or a move that is not legal)";
        }
    }
    if (in.bad()) {
        book.error = "cannot read the book " + path + " to its end";
    } else if (book.error.empty() && lines.empty()) {
        book.error = "no opening lines in " + path;
    } else if (book.error.empty() && !has_playable_line(lines)) {
        book.error = "no position of the book " + path + " can be played from (every one " +
                     (pgn ? "is a finished game" : "is unreadable or a finished game") + ")";
    }
    if (book.error.empty()) book.lines = std::move(lines);
    return book;
}

std::vector<std::string> start_position_book() { return {"startpos"}; }

std::string fischer_random_fen(int white_index, int black_index) {
    // The index picks, in turn, the light-squared bishop's file (of b, d,
    // f, h), the dark-squared one's (a, c, e, g), the queen among the six
    // files left, the knights' pair among the ten of the five left, and
    // the rook, king and rook fill the last three in order.
    auto back_rank = [](int n) {
        std::string rank(8, ' ');
        rank[2 * (n % 4) + 1] = 'B';
        n /= 4;
        rank[2 * (n % 4)] = 'B';
        n /= 4;
        auto place = [&rank](int nth_free, char piece) {
            for (char& c : rank)
                if (c == ' ' && nth_free-- == 0) {
                    c = piece;
                    return;
                }
        };
        place(n % 6, 'Q');
        n /= 6;
        static constexpr int KNIGHT_PAIRS[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                                    {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
        // The second knight's place counts the free files after the first.
        place(KNIGHT_PAIRS[n][0], 'N');
        place(KNIGHT_PAIRS[n][1] - 1, 'N');
        place(0, 'R');
        place(0, 'K');
        place(0, 'R');
        return rank;
    };
    std::string black = back_rank(black_index);
    for (char& c : black) c = char(c - 'A' + 'a');
    return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + back_rank(white_index) + " w KQkq - 0 1";
}

uint64_t stream_seed(uint64_t seed, int k) {
    return splitmix64_mix(seed * SPLITMIX64_GAMMA + uint64_t(k) + 1);
}

namespace {

constexpr int MAX_START_ATTEMPTS = 10000;

constexpr int FISCHER_RANDOM_STARTS = 960;

// Sets a random book line (its index goes to `line`) or Fischer random start
// plus random plies; false when the result is a finished game (or the line
// cannot be read).
bool set_random_start(Position& pos, GameHistory& history, const std::vector<std::string>& openings,
                      const StartRules& rules, std::mt19937_64& rng, size_t& line) {
    const int random_plies = rules.random_plies;
    if (rules.variant == StartVariant::book) {
        line = size_t(random_below(rng, openings.size()));
        if (set_from_fen(pos, history, openings[line], true) != 0) return false;
    } else {
        const int white_index = int(random_below(rng, FISCHER_RANDOM_STARTS));
        const int black_index = rules.variant == StartVariant::fischer_random
                                    ? white_index
                                    : int(random_below(rng, FISCHER_RANDOM_STARTS));
        line = size_t(white_index);
        if (set_from_fen(pos, history, fischer_random_fen(white_index, black_index), true) != 0) return false;
    }
    MoveList legal;
    for (int i = 0; i < random_plies; ++i) {
        generate_legal(pos, legal);
        if (legal.count() == 0) return false;
        record_move(pos, history, legal.moves[random_below(rng, legal.count())]);
    }
    if (rules.variant != StartVariant::book &&
        castling_field(pos, pos.state->castling_rights).find_first_not_of("KQkq-") != std::string::npos)
        return false;
    return generate_legal(pos, legal).count() > 0;
}

}  // namespace

StartDraw draw_random_start(SearchState& state, const std::vector<std::string>& openings,
                            const StartRules& rules, std::mt19937_64& rng) {
    // From empty tables, so that a start depends only on the generator.
    start_new_game(state);
    StartDraw draw;
    for (;;) {
        if (++draw.attempts > MAX_START_ATTEMPTS || (openings.empty() && rules.variant == StartVariant::book))
            throw std::runtime_error("no playable start position among the openings");
        if (!set_random_start(state.position, state.game_history, openings, rules, rng, draw.line)) continue;
        if (rules.balance_limit <= 0 || rules.balance_nodes == 0) return draw;
        const MoveSearch quick =
            search_move(state, {.hard_nodes = rules.balance_nodes, .depth = rules.depth});
        draw.nodes += quick.nodes;
        if (std::abs(quick.score) <= rules.balance_limit) return draw;
    }
}
