// The start-up of every program that searches: the core's tables, then the
// repetition-detection tables (which need the hashing keys and the attack
// tables) and the transposition table. Runs once, before the first search.
#pragma once

#include <cstdint>

// initialise_core(), then fills the cuckoo tables and allocates a zeroed
// transposition table of hash_mib MiB (generation 4). Returns false when the
// heap gave less than that; the table is usable either way (see
// tt_allocate).
bool initialise_search(uint32_t hash_mib);
