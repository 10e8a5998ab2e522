// The transposition table: one directly indexed array of 16-byte slots, one
// slot per index, always-replace. Owned by the command loop (allocation,
// resize, clear); probed and written only by the search thread.
#pragma once

#include <cstdint>

#include "core/types.h"

constexpr int mate_score = 31999;
constexpr int mate_bound = 31871;
constexpr int infinite_score = 32000;
constexpr int no_eval = -32500;

constexpr uint8_t bound_exact = 0;
constexpr uint8_t bound_lower = 1;
constexpr uint8_t bound_upper = 2;

struct TTEntry {
    uint64_t key;
    int16_t score;
    int16_t eval;
    Move move;
    uint8_t depth;
    uint8_t gen_bound;
};
static_assert(sizeof(TTEntry) == 16);

extern uint32_t hash_size_mib;
extern uint32_t tt_entry_count;
extern TTEntry* transposition_table;
extern uint8_t tt_generation;

inline TTEntry* tt_slot(uint64_t key) {
    return &transposition_table[uint64_t((unsigned __int128)key * tt_entry_count >> 64)];
}

inline int score_from_tt(int stored, int ply) {
    if (stored < -mate_bound) return stored + ply;
    if (stored > mate_bound) return stored - ply;
    return stored;
}

inline int16_t score_to_tt(int score, int ply) {
    if (score < -mate_bound) return int16_t(score - ply);
    if (score > mate_bound) return int16_t(score + ply);
    return int16_t(score);
}

inline void tt_store(TTEntry* slot, uint64_t key, int score, int ply, int eval, Move move, int depth,
                     uint8_t bound) {
    slot->key = key;
    slot->score = score_to_tt(score, ply);
    slot->eval = int16_t(eval);
    slot->move = move;
    slot->depth = uint8_t(depth);
    slot->gen_bound = uint8_t(tt_generation + bound);
}

// Allocates the start-up table of hash_size_mib MiB, zeroed, generation 4.
// When the memory cannot be had the size is halved until it can (down to a
// static 1 MiB block); returns false when less than asked for was allocated.
// hash_size_mib and tt_entry_count always describe the table in use.
bool tt_allocate();
// Gives the block back (at "quit"); the table then points at the static
// 1 MiB block, so it is never left dangling.
void tt_release();
void tt_clear();
// A new size in 1..1024 MiB, different from the current one, gets a new
// zeroed table (generation 4); anything else changes nothing. When the new
// block cannot be allocated the old table stays in force, contents included.
void tt_resize(int64_t mib);
void tt_new_search_generation();
uint32_t tt_hashfull();
