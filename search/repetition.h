// Repetition detection: the cuckoo tables of reversible single-piece moves
// and the upcoming-repetition (cycle) test of the main search.
//
// The tables are filled once by init_cuckoo() at start-up (initialise_search,
// after the hashing keys and the attack tables) and are read-only afterwards.
#pragma once

#include <cstdint>

#include "core/types.h"

struct Position;

constexpr int CUCKOO_SIZE = 8192;

// Key difference of a piece moving between two squares, side key included.
extern uint64_t cuckoo_keys[CUCKOO_SIZE];
// The move of the key in the same slot: lower square -> higher square, quiet.
extern Move cuckoo_moves[CUCKOO_SIZE];

inline int cuckoo_hash1(uint64_t key) { return int(key & 0x1FFF); }
inline int cuckoo_hash2(uint64_t key) { return int((key >> 16) & 0x1FFF); }

// Needs the hashing keys and the attack tables.
void init_cuckoo();

// True when the side to move has a reversible move that returns to an earlier
// position of the current line: one inside the search tree (fewer than `ply`
// plies back), or one at or before the root that already occurred twice.
bool has_upcoming_repetition(const Position& pos, int ply);
