/*
 * Plays a game of the engine against itself and returns it as a record of start, moves, scores and
 * result. A drawn start leaves its position in the caller's search state, and one loop then tests
 * for an ending, searches, stores the move and plays it. That state is modified throughout, so it
 * must not be shared with another running game.
 */
#include "tools/datagen/selfplay.h"

#include <algorithm>
#include <cstdlib>

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/position.h"
#include "search/score.h"
#include "search/search.h"
#include "search/startup.h"
#include "tools/datafile/replay.h"

namespace datagen {

using datafile::GameRecord;
using datafile::MoveEntry;

bool initialise_selfplay(uint32_t hash_mib) { return initialise_search(hash_mib); }

GameRecord play_game(SearchState& state, const std::vector<std::string>& openings,
                     const SelfPlaySettings& settings, std::mt19937_64& rng, GameStats* stats) {
    // Works on a copy because the depth is overwritten: settings.depth replaces whatever
    // settings.start.depth holds.
    StartRules start_rules = settings.start;
    start_rules.depth = settings.depth;
    const StartDraw draw = draw_random_start(state, openings, start_rules, rng);
    if (stats) stats->opening_attempts += draw.attempts, stats->nodes += draw.nodes;
    // The game, too, starts from empty tables: it depends only on the
    // generator state it starts with.
    start_new_game(state);
    Position& position = state.position;

    GameRecord game;
    // Must be packed before the loop, which advances this same position with every move.
    game.start = datafile::pack_position(position);
    // The opening plies are part of the history (repetitions count from
    // the opening line), but only the moves from here on are stored.
    int win_run = 0, win_sign = 0, draw_run = 0;
    MoveList legal;
    for (int ply = 0;; ++ply) {
        const bool in_check = position.state->checkers != 0;
        // Tested before the draw rules, so a mating move that also brings the halfmove clock to
        // 100 still counts as a win.
        if (generate_legal(position, legal).count() == 0) {
            if (in_check) {
                game.result = position.side_to_move == white ? datafile::black_wins : datafile::white_wins;
                game.termination = datafile::end_checkmate;
            } else {
                game.result = datafile::draw;
                game.termination = datafile::end_stalemate;
            }
            break;
        }
        // Holds for the four endings below, which therefore set only the termination.
        game.result = datafile::draw;
        if (position.state->repetitions >= 3) {
            game.termination = datafile::end_threefold;
            break;
        }
        if (position.state->halfmove_clock >= 100) {
            game.termination = datafile::end_fifty_moves;
            break;
        }
        if (datafile::insufficient_material(position)) {
            game.termination = datafile::end_insufficient_material;
            break;
        }
        // ply equals the number of moves stored so far, without the opening plies, so max_plies =
        // 600 stores at most 600 moves.
        if (ply >= settings.max_plies || ply >= datafile::MAX_GAME_MOVES) {
            game.termination = datafile::end_move_limit;
            break;
        }

        const MoveSearch s = search_move(
            state, {settings.nodes, settings.soft_nodes, settings.growth_percent, settings.depth});
        if (stats) stats->nodes += s.nodes, stats->depth_sum += s.depth;
        // The search scores for the side to move; this must be read before record_move passes the
        // turn.
        const int white_score = position.side_to_move == white ? s.score : -s.score;
        const bool mate = is_mate_score(s.score);
        MoveEntry entry;
        entry.move = s.move;
        entry.score = int16_t(std::clamp(white_score, -32767, 32767));
        entry.train = datafile::is_training_position(in_check, s.move, s.depth > 0 && !mate);
        game.moves.push_back(entry);

        // Adjudication on the searched scores.
        if (std::abs(white_score) >= settings.win_score) {
            const int sign = white_score > 0 ? 1 : -1;
            // A change of sign restarts the run at 1: with win_score 1000, scores of 1200, 1100,
            // -1300 give runs of 1, 2, 1.
            win_run = sign == win_sign ? win_run + 1 : 1;
            win_sign = sign;
        } else {
            win_run = 0, win_sign = 0;
        }
        draw_run = std::abs(white_score) <= settings.draw_score ? draw_run + 1 : 0;

        record_move(position, state.game_history, s.move);

        // Without the test for a positive win_plies, a setting of 0 would end every game after its
        // first move.
        if (settings.win_plies > 0 && win_run >= settings.win_plies) {
            game.result = win_sign > 0 ? datafile::white_wins : datafile::black_wins;
            game.termination = datafile::end_adjudicated_win;
            break;
        }
        // ply + 1 counts the move just stored, so draw_from_ply = 80 allows this from the 80th
        // move on.
        if (settings.draw_plies > 0 && draw_run >= settings.draw_plies && ply + 1 >= settings.draw_from_ply) {
            game.result = datafile::draw;
            game.termination = datafile::end_adjudicated_draw;
            break;
        }
    }
    return game;
}

}  // namespace datagen
