// The search's start-up: the repetition-detection tables and the
// transposition table. Runs once, after initialise_core() (the cuckoo
// tables need the hashing keys and the attack tables) and before the first
// search.
#pragma once

#include <cstdint>

// Fills the cuckoo tables and allocates a zeroed transposition table of
// hash_mib MiB (generation 4). Returns false when the heap gave less than
// that; the table is usable either way (see tt_allocate).
bool initialise_search(uint32_t hash_mib);
