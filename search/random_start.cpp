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
    for (const std::string& line : lines)
        if (set_from_fen(*pos, history, line) == 0 && generate_legal(*pos, legal).count() > 0) return true;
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

uint64_t stream_seed(uint64_t seed, int k) {
    return splitmix64_mix(seed * SPLITMIX64_GAMMA + uint64_t(k) + 1);
}

namespace {

constexpr int MAX_START_ATTEMPTS = 10000;

// Sets a random book line (its index goes to `line`) plus random plies;
// false when the result is a finished game (or the line cannot be read).
bool set_random_start(Position& pos, GameHistory& history, const std::vector<std::string>& openings,
                      int random_plies, std::mt19937_64& rng, size_t& line) {
    line = size_t(random_below(rng, openings.size()));
    if (set_from_fen(pos, history, openings[line]) != 0) return false;
    MoveList legal;
    for (int i = 0; i < random_plies; ++i) {
        generate_legal(pos, legal);
        if (legal.count() == 0) return false;
        record_move(pos, history, legal.moves[random_below(rng, legal.count())]);
    }
    return generate_legal(pos, legal).count() > 0;
}

}  // namespace

StartDraw draw_random_start(SearchState& state, const std::vector<std::string>& openings,
                            const StartRules& rules, std::mt19937_64& rng) {
    // From empty tables, so that a start depends only on the generator.
    start_new_game(state);
    StartDraw draw;
    for (;;) {
        if (++draw.attempts > MAX_START_ATTEMPTS || openings.empty())
            throw std::runtime_error("no playable start position among the openings");
        if (!set_random_start(state.position, state.game_history, openings, rules.random_plies, rng,
                              draw.line))
            continue;
        if (rules.balance_limit <= 0 || rules.balance_nodes == 0) return draw;
        const MoveSearch quick =
            search_move(state, {.hard_nodes = rules.balance_nodes, .depth = rules.depth});
        draw.nodes += quick.nodes;
        if (std::abs(quick.score) <= rules.balance_limit) return draw;
    }
}
