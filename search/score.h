// The score vocabulary of the search and of the tools that read its scores:
// the mate score and the one threshold that tells a mate from any other
// score, the infinite score of an open window, and the two markers the search
// leaves in its records (no static evaluation, no continuation move).
#pragma once

#include <cstdint>

// Being mated at the root scores -mate_score; a mate delivered `n` plies from
// the root scores mate_score - n for the mating side.
constexpr int mate_score = 31999;
// The largest magnitude of a score that is not a mate. The search gives up
// at MAX_PLY = 128 plies (search/search_stack.h), so a mate it scores lies at
// most 127 plies away and never comes closer to zero than mate_score - 127;
// static evaluations, centipawns read from a game and every other search
// result stay within +-mate_bound.
constexpr int mate_bound = 31871;
// Wider than any score: the bounds of a full window.
constexpr int infinite_score = 32000;

// The side to move mates (is_mating_score), is mated (is_mated_score), or
// either (is_mate_score).
constexpr bool is_mating_score(int score) { return score > mate_bound; }
constexpr bool is_mated_score(int score) { return score < -mate_bound; }
constexpr bool is_mate_score(int score) { return is_mating_score(score) || is_mated_score(score); }

// The static evaluation of a node in check, and of a table entry stored
// without one: below every score.
constexpr int no_eval = -32500;

// The continuation index (moved piece type * 64 + to square) of a search
// stack record that no move reached: a null move, or a record before the root.
constexpr uint16_t no_continuation = 0xFFFF;
