// Self-play games with the engine's own search, each on a search state of
// its caller (one game at a time per state).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "search/move_search.h"
#include "search/random_start.h"
#include "tools/datafile/game_format.h"

struct SearchState;

namespace datagen {

struct SelfPlaySettings {
    uint32_t nodes = 5000;  // node limit per move (0: none)
    uint32_t soft_nodes = 0;  // no new iteration starts past this many nodes (0: off)
    uint32_t growth_percent = 0;  // nor one whose predicted cost would pass `nodes` (0: off)
    int depth = 64;  // depth limit per move
    StartRules start;  // how a start is drawn (its quick search is also limited by `depth`)
    int win_score = 1000;  // adjudicate a win after this score...
    int win_plies = 8;  // ...held (same sign) for this many plies
    int draw_score = 10;  // adjudicate a draw after |score| <= this...
    int draw_plies = 12;  // ...held for this many plies...
    int draw_from_ply = 80;  // ...once the game is this long
    int max_plies = 600;  // then stop and call it a draw
};

// The start-up of self-play: the core's and the search's, with a table of
// hash_mib MiB. False when the memory gave a smaller table (hash_size_mib,
// search/tt.h, says how large): its games are not those of the size asked
// for, since the table's size changes what the searches find.
bool initialise_selfplay(uint32_t hash_mib);

struct GameStats {
    int opening_attempts = 0;  // starts tried before one was accepted
    uint64_t nodes = 0;
    uint64_t depth_sum = 0;  // completed depths of the game's moves, summed
};

// Plays one game: a start drawn by draw_random_start (search/random_start.h),
// then the engine against itself. Every move is stored with the search
// score (white's view); the training flag is set by
// datafile::is_training_position: not in check, a quiet best move, a score
// from a completed iteration that is not a mate score. The same generator
// state and network always give the same game. Throws std::runtime_error
// when no opening line gives a playable start.
datafile::GameRecord play_game(SearchState& state, const std::vector<std::string>& openings,
                               const SelfPlaySettings& settings, std::mt19937_64& rng,
                               GameStats* stats = nullptr);

}  // namespace datagen
