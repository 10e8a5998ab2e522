#include "uci/startup.h"

#include "core/attacks.h"
#include "core/position.h"
#include "core/zobrist.h"
#include "nnue/accumulator.h"
#include "search/search.h"
#include "search/tt.h"

// The order matters: the square-pair tables need the magic tables built
// during static initialisation, the cuckoo tables need the keys and the
// attack tables.
void initialise_engine() {
    init_zobrist();
    init_between_and_line();
    init_cuckoo();
    tt_allocate();
}

void set_start_position() {
    set_from_fen("startpos");
    reset_accumulators();
}

// Runs after the command loop has ended, which waits for any search and
// timer thread to be done: nothing can touch the table any more.
void release_engine() { tt_release(); }
