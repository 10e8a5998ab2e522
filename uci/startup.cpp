#include "uci/startup.h"

#include "search/search_state.h"
#include "search/search_threads.h"
#include "search/startup.h"
#include "search/tt.h"

// The search's start-up includes the core's. The network needs nothing at
// start-up (its block is part of the program).
void initialise_engine() { initialise_search(hash_size_mib); }

void set_start_position() { set_search_position(engine_state(), "startpos"); }

SearchState& engine_state() { return search_threads().state(0); }

// Runs after the command loop has ended, which waits for any search and
// timer thread to be done: nothing can touch the table any more.
void release_engine() {
    search_threads().shut_down();
    tt_release();
}
