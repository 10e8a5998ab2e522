// bench: the engine's fixed-depth search over a fixed set of positions.
//
//   ./build/bench [depth]        (default depth 14, about 8 s here)
//
// Every position is searched from a fresh state (16 MiB table cleared, every
// history and correction table zeroed), so the node counts do not depend on
// the order of the positions. The total node count is the engine's behaviour
// signature: a change that claims not to alter the search must leave it
// unchanged. Nodes per second is the speed (compare builds in one sitting).
// The engine's "bench" command runs the same code (search/bench.h).
#include "search/bench.h"

#include <cstdio>

#include "search/search_state.h"
#include "search/startup.h"
#include "search/tt.h"
#include "tools/arguments/arguments.h"

int main(int argc, char** argv) {
    int depth = BENCH_DEFAULT_DEPTH;
    char help[512];
    std::snprintf(help, sizeof help,
                  "usage: bench [depth]\n"
                  "Searches %zu fixed positions to the given depth (1 to %d, default %d) with a %u MiB\n"
                  "table, each from a fresh state, and prints the nodes per position, the total node\n"
                  "count (the search's behaviour signature) and the speed in nodes per second.\n",
                  bench_position_count(), BENCH_MAX_DEPTH, BENCH_DEFAULT_DEPTH, BENCH_HASH_MIB);
    arguments::Parser parser("bench", help);
    parser.positional_integer("depth", depth, 1, BENCH_MAX_DEPTH);
    parser.parse(argc, argv);

    initialise_search(BENCH_HASH_MIB);
    const BenchTotals totals = run_bench(*make_search_state(), depth);
    tt_release();
    return totals.complete ? 0 : 1;
}
