// perft_bench: move-generation speed. Runs perft on the start position at
// depth 6 and on Kiwipete at depth 5, printing nodes, time and nodes per
// second for each and for the total.
//
//   ./build/perft_bench
//
// The node counts are fixed (119,060,324 and 193,690,690); a different
// count is a bug. Compare speed only between builds run in one sitting.
#include <chrono>
#include <cstdio>

#include "core/perft.h"
#include "core/position.h"
#include "core/startup.h"
#include "tools/arguments/arguments.h"

namespace {

struct BenchPosition {
    const char* name;
    const char* fen;
    int depth;
};

const BenchPosition POSITIONS[] = {
    {"start", "startpos", 6},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
};

}  // namespace

int main(int argc, char** argv) {
    arguments::Parser parser(
        "perft_bench",
        "usage: perft_bench\n"
        "Move-generation speed: perft of the start position at depth 6 and of Kiwipete at\n"
        "depth 5, with nodes, time and nodes per second. The node counts are fixed\n"
        "(119,060,324 and 193,690,690); any other count is a bug.\n");
    parser.parse(argc, argv);
    initialise_core();

    Position pos;
    GameHistory history;
    uint64_t total_nodes = 0;
    double total_seconds = 0;
    for (const BenchPosition& p : POSITIONS) {
        if (set_from_fen(pos, history, p.fen) != 0) return 1;
        const auto start = std::chrono::steady_clock::now();
        const uint64_t nodes = perft(pos, p.depth);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-9s depth %d: %12llu nodes %8.3f s %8.1f Mnps\n", p.name, p.depth,
                    static_cast<unsigned long long>(nodes), seconds, nodes / seconds / 1e6);
        total_nodes += nodes;
        total_seconds += seconds;
    }
    std::printf("total            : %12llu nodes %8.3f s %8.1f Mnps\n",
                static_cast<unsigned long long>(total_nodes), total_seconds,
                total_nodes / total_seconds / 1e6);
    return 0;
}
