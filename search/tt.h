// The transposition table: one directly indexed array of 16-byte slots, one
// slot per index, always-replace. Owned by the command loop (allocation,
// resize, clear, the generation), which changes it only while no search
// runs; probed and written by every search thread at once.
//
// A slot is two relaxed atomic words, the entry's data and its key XOR that
// data, so that threads sharing the table never race in the language's
// sense. A slot written by two threads at once can mix one thread's data
// word with the other's key word; such a slot no longer passes the key
// check and reads as a miss. Whatever a hit claims is still only a claim of
// another search: its move is tested for legality here before it is used.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/types.h"
#include "search/score.h"

constexpr uint8_t bound_exact = 0;
constexpr uint8_t bound_lower = 1;
constexpr uint8_t bound_upper = 2;

// One entry as the search reads it.
struct TTEntry {
    uint64_t key;
    int16_t score;
    int16_t eval;
    Move move;
    uint8_t depth;
    uint8_t gen_bound;
};

// One entry as the table stores it.
struct TTSlot {
    std::atomic<uint64_t> checked_key;  // key ^ data
    std::atomic<uint64_t> data;  // score, eval, move, depth, gen_bound from the lowest bits up
};
static_assert(sizeof(TTSlot) == 16);
static_assert(std::atomic<uint64_t>::is_always_lock_free);

extern uint32_t hash_size_mib;
extern uint32_t tt_entry_count;
extern TTSlot* transposition_table;
extern uint8_t tt_generation;

inline TTSlot* tt_slot(uint64_t key) {
    return &transposition_table[uint64_t((unsigned __int128)key * tt_entry_count >> 64)];
}

// The entry of a slot; its key is the one the slot claims (on a slot written
// by two threads at once, one that matches no position).
inline TTEntry tt_load(const TTSlot* slot) {
    const uint64_t data = slot->data.load(std::memory_order_relaxed);
    const uint64_t key = slot->checked_key.load(std::memory_order_relaxed) ^ data;
    return {
        key, int16_t(data), int16_t(data >> 16), Move(data >> 32), uint8_t(data >> 48), uint8_t(data >> 56)};
}

// A mate score is stored as the distance from the node, not from the root,
// so that it reads right wherever the position comes up again.
inline int score_from_tt(int stored, int ply) {
    if (is_mated_score(stored)) return stored + ply;
    if (is_mating_score(stored)) return stored - ply;
    return stored;
}

inline int16_t score_to_tt(int score, int ply) {
    if (is_mated_score(score)) return int16_t(score - ply);
    if (is_mating_score(score)) return int16_t(score + ply);
    return int16_t(score);
}

// The static evaluation tightened by the table's score: a lower bound above
// it, an upper bound below it or an exact score different from it replaces it.
inline int tt_tightened_eval(int eval, int tt_score, int tt_bound) {
    if (tt_score > eval && tt_bound != bound_upper) return tt_score;
    if (tt_score < eval && tt_bound != bound_lower) return tt_score;
    return eval;
}

inline void tt_store(TTSlot* slot, uint64_t key, int score, int ply, int eval, Move move, int depth,
                     uint8_t bound) {
    const uint64_t data = uint64_t(uint16_t(score_to_tt(score, ply))) | uint64_t(uint16_t(eval)) << 16 |
                          uint64_t(move) << 32 | uint64_t(uint8_t(depth)) << 48 |
                          uint64_t(uint8_t(tt_generation + bound)) << 56;
    slot->data.store(data, std::memory_order_relaxed);
    slot->checked_key.store(key ^ data, std::memory_order_relaxed);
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
// Zeroes slice `part` (0 to parts - 1) of `parts` about equal slices of the
// table, leaving the generation alone: the search threads of a new game
// clear one slice each, at once, after tt_reset_generation. Nothing else
// may touch the table until every slice is done.
void tt_clear_slice(uint32_t part, uint32_t parts);
void tt_reset_generation();
// A new size in 1..1024 MiB, different from the current one, gets a new
// zeroed table (generation 4); anything else changes nothing. When the new
// block cannot be allocated the old table stays in force, contents included.
void tt_resize(int64_t mib);
void tt_new_search_generation();
uint32_t tt_hashfull();
