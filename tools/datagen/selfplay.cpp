#include "tools/datagen/selfplay.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/position.h"
#include "core/startup.h"
#include "nnue/accumulator.h"
#include "search/iterative_deepening.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/startup.h"
#include "search/tt.h"

namespace datagen {

using datafile::GameRecord;
using datafile::MoveEntry;

std::vector<std::string> load_openings(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

void initialise_selfplay(uint32_t hash_mib) {
    initialise_core();
    initialise_search(hash_mib);
}

bool insufficient_material() {
    const Bitboard heavy_or_pawns = position.pieces[white_pawn] | position.pieces[black_pawn] |
                                    position.pieces[white_rook] | position.pieces[black_rook] |
                                    position.pieces[white_queen] | position.pieces[black_queen];
    return !heavy_or_pawns && popcount(position.occupied) <= 3;
}

namespace {

// A uniform draw below n from the raw 64-bit output: the generator's
// output sequence is fixed by the standard, unlike its distributions.
uint64_t below(std::mt19937_64& rng, uint64_t n) { return uint64_t((unsigned __int128)rng() * n >> 64); }

// Sets a random opening line plus random plies; false when the result is
// a finished game.
bool set_random_start(const std::vector<std::string>& openings, const SelfPlaySettings& settings,
                      std::mt19937_64& rng) {
    const std::string& line = openings[below(rng, openings.size())];
    if (set_from_fen(line) != 0) return false;
    MoveList legal;
    for (int i = 0; i < settings.random_plies; ++i) {
        generate_legal(legal);
        if (legal.count() == 0) return false;
        record_move(legal.moves[below(rng, legal.count())]);
    }
    return generate_legal(legal).count() > 0;
}

}  // namespace

MoveSearch search_move(const MoveLimits& limits) {
    reset_accumulators();
    tt_new_search_generation();
    node_limit = limits.hard_nodes;
    // An iteration cut at the hard cap is thrown away (only its table
    // entries serve later moves), so the rules below keep one from starting
    // when it is unlikely to end below the cap: past the soft limit, or when
    // the last iteration's cost grown by growth_percent would pass the cap.
    uint64_t before = 0;
    const SearchResult r = search_fixed_depth(limits.depth, [&](const SearchResult& done) {
        const uint64_t last_cost = done.nodes - before;
        before = done.nodes;
        if ((limits.soft_nodes != 0 && done.nodes >= limits.soft_nodes) ||
            (limits.growth_percent != 0 && limits.hard_nodes != 0 &&
             done.nodes + last_cost * limits.growth_percent / 100 > limits.hard_nodes))
            stop_flag.store(true, std::memory_order_relaxed);
    });
    node_limit = 0;
    if (r.pv.length > 0) return {r.pv.moves[0], r.score, r.depth, r.nodes};
    MoveList legal;
    generate_legal(legal);
    return {legal.count() ? legal.moves[0] : Move(0), 0, 0, r.nodes};
}

GameRecord play_game(const std::vector<std::string>& openings, const SelfPlaySettings& settings,
                     std::mt19937_64& rng, GameStats* stats) {
    // Every game starts from empty tables, so a game depends only on the
    // generator state it starts with.
    tt_clear();
    clear_search_tables();

    int attempts = 0;
    for (;;) {
        if (++attempts > 10000) throw std::runtime_error("no playable start position among the openings");
        if (!set_random_start(openings, settings, rng)) continue;
        if (settings.balance_limit <= 0) break;
        const MoveSearch quick = search_move({.hard_nodes = settings.balance_nodes, .depth = settings.depth});
        if (stats) stats->nodes += quick.nodes;
        if (std::abs(quick.score) <= settings.balance_limit) break;
    }
    if (stats) stats->opening_attempts += attempts;
    tt_clear();
    clear_search_tables();

    GameRecord game;
    game.start = datafile::pack_current_position();
    // The opening plies are part of the history (repetitions count from
    // the opening line), but only the moves from here on are stored.
    int win_run = 0, win_sign = 0, draw_run = 0;
    MoveList legal;
    for (int ply = 0;; ++ply) {
        const bool in_check = position.state->checkers != 0;
        if (generate_legal(legal).count() == 0) {
            if (in_check) {
                game.result = position.side_to_move == white ? datafile::black_wins : datafile::white_wins;
                game.termination = datafile::end_checkmate;
            } else {
                game.result = datafile::draw;
                game.termination = datafile::end_stalemate;
            }
            break;
        }
        game.result = datafile::draw;
        if (position.state->repetitions >= 3) {
            game.termination = datafile::end_threefold;
            break;
        }
        if (position.state->halfmove_clock >= 100) {
            game.termination = datafile::end_fifty_moves;
            break;
        }
        if (insufficient_material()) {
            game.termination = datafile::end_insufficient_material;
            break;
        }
        if (ply >= settings.max_plies || ply >= datafile::MAX_GAME_MOVES) {
            game.termination = datafile::end_move_limit;
            break;
        }

        const MoveSearch s =
            search_move({settings.nodes, settings.soft_nodes, settings.growth_percent, settings.depth});
        if (stats) stats->nodes += s.nodes, stats->depth_sum += s.depth;
        const int white_score = position.side_to_move == white ? s.score : -s.score;
        const bool mate = std::abs(s.score) > mate_bound;
        MoveEntry entry;
        entry.move = s.move;
        entry.score = int16_t(std::clamp(white_score, -32767, 32767));
        entry.train = !in_check && !is_capture(s.move) && !is_promotion(s.move) && !mate;
        game.moves.push_back(entry);

        // Adjudication on the searched scores.
        if (std::abs(white_score) >= settings.win_score) {
            const int sign = white_score > 0 ? 1 : -1;
            win_run = sign == win_sign ? win_run + 1 : 1;
            win_sign = sign;
        } else {
            win_run = 0, win_sign = 0;
        }
        draw_run = std::abs(white_score) <= settings.draw_score ? draw_run + 1 : 0;

        record_move(s.move);

        if (settings.win_plies > 0 && win_run >= settings.win_plies) {
            game.result = win_sign > 0 ? datafile::white_wins : datafile::black_wins;
            game.termination = datafile::end_adjudicated_win;
            break;
        }
        if (settings.draw_plies > 0 && draw_run >= settings.draw_plies && ply + 1 >= settings.draw_from_ply) {
            game.result = datafile::draw;
            game.termination = datafile::end_adjudicated_draw;
            break;
        }
    }
    return game;
}

}  // namespace datagen
