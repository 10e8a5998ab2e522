#include "uci/startup.h"

#include "core/position.h"
#include "core/startup.h"
#include "nnue/accumulator.h"
#include "search/startup.h"
#include "search/tt.h"

// Layer by layer, from the bottom: the search's tables need the core's. The
// network needs nothing at start-up (its block is part of the program).
void initialise_engine() {
    initialise_core();
    initialise_search(hash_size_mib);
}

void set_start_position() {
    set_from_fen("startpos");
    reset_accumulators();
}

// Runs after the command loop has ended, which waits for any search and
// timer thread to be done: nothing can touch the table any more.
void release_engine() { tt_release(); }
