// Self-play games with the engine's own search, on the engine's global
// state (one game at a time per process).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/datafile/game_format.h"

namespace datagen {

struct SelfPlaySettings {
    uint32_t nodes = 5000;  // node limit per move (0: none)
    uint32_t soft_nodes = 0;  // no new iteration starts past this many nodes (0: off)
    uint32_t growth_percent = 0;  // nor one whose predicted cost would pass `nodes` (0: off)
    int depth = 64;  // depth limit per move
    int random_plies = 4;  // random legal plies after the opening line
    int balance_limit = 250;  // drop starts whose quick score is beyond this (centipawns)
    uint32_t balance_nodes = 2000;  // node limit of that quick search
    int win_score = 1000;  // adjudicate a win after this score...
    int win_plies = 8;  // ...held (same sign) for this many plies
    int draw_score = 10;  // adjudicate a draw after |score| <= this...
    int draw_plies = 12;  // ...held for this many plies...
    int draw_from_ply = 80;  // ...once the game is this long
    int max_plies = 600;  // then stop and call it a draw
};

// The opening lines (FEN or EPD, one per line; blank lines and lines that
// start with '#' are skipped).
std::vector<std::string> load_openings(const std::string& path);

// The start-up of self-play: the core's and the search's, with a table of
// hash_mib MiB.
void initialise_selfplay(uint32_t hash_mib);

struct GameStats {
    int opening_attempts = 0;  // starts tried before one was accepted
    uint64_t nodes = 0;
    uint64_t depth_sum = 0;  // completed depths of the game's moves, summed
};

struct MoveSearch {
    Move move = 0;
    int score = 0;  // side to move's view
    int depth = 0;  // the last completed iteration (0: none)
    uint64_t nodes = 0;
};

struct MoveLimits {
    uint32_t hard_nodes = 0;  // the iteration under way is cut here and thrown away (0: no cap)
    uint32_t soft_nodes = 0;  // no iteration starts once this many nodes are spent (0: off)
    // Nor one whose cost, predicted as the last iteration's nodes times
    // growth_percent / 100, would carry the search past hard_nodes (0: off).
    uint32_t growth_percent = 0;
    int depth = 64;  // the last iteration
};

// The search of one move of the global position: iterations 1, 2, ... under
// the limits. The move is that of the last completed iteration, or the first
// legal move when none completed.
MoveSearch search_move(const MoveLimits& limits);

// Plays one game: a random opening line, random plies, a balance check,
// then the engine against itself. Every move is stored with the search
// score (white's view); the training flag is set for positions that are
// not in check, whose best move is quiet and whose score is not a mate
// score. The same generator state and network always give the same game.
// Throws std::runtime_error when no opening line gives a playable start.
datafile::GameRecord play_game(const std::vector<std::string>& openings, const SelfPlaySettings& settings,
                               std::mt19937_64& rng, GameStats* stats = nullptr);

// Draw by insufficient material: bare kings, or one minor piece in all.
bool insufficient_material();

}  // namespace datagen
