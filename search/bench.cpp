/*
 * Runs a fixed list of positions through the single search state it is given and reports node
 * counts and speed. run_bench sizes the table once, then takes each position through
 * set_search_position, start_new_game and search_fixed_depth, in that order, adding nodes and
 * search time to the totals. A rejected position ends the run at once, so the caller gets the sums
 * of the positions before it with complete still false.
 */
#include "search/bench.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "core/notation.h"
#include "core/position.h"
#include "nnue/accumulator.h"
#include "search/iterative_deepening.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

// The node total depends on this list as much as on the search: adding, removing or editing an
// entry changes it, and totals taken before and after such an edit cannot be compared. The first
// entry is a keyword, not a FEN, so set_search_position has to take both.
const char* const POSITIONS[] = {
    // Openings
    "startpos",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
    // Middlegames
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2r2rk1/pp1b1ppp/4pn2/q7/3P4/P1PB1N2/4QPPP/R4RK1 b - - 0 15",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 12",
    "r2q1rk1/pp2bppp/2n1bn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1",
    "2r3k1/5pp1/p3p2p/1p1pP3/3P1P2/P2R4/1P4PP/6K1 w - - 0 1",
    "6k1/pp3ppp/4p3/3pP3/3P4/P4N2/1r3PPP/2R3K1 b - - 0 1",
    // Tactics
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "5rk1/1ppb3p/p1pb4/6q1/3P1p1r/2P1R2P/PP1BQ1P1/5RKN w - - 0 1",
    "r5k1/5ppp/1p6/p1p5/7b/1PPrqPP1/1PQ4P/R4R1K b - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    // Checks and promotions
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "rnbqk1nr/pppp1ppp/8/4p3/1b1P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 3",
    "4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
    "8/P7/8/8/8/8/5k2/K7 w - - 0 1",
    "8/8/8/8/8/2k5/1p6/1K6 b - - 0 1",
    // Endgames
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "8/5pk1/6p1/3R4/5P2/6PK/r7/8 w - - 0 1",
    "8/8/8/4k3/8/8/3Q4/4K3 b - - 0 1",
    "8/3k4/8/8/8/3B4/3N4/4K3 w - - 0 1",
    "8/pk6/1p6/1P6/P7/8/6K1/8 w - - 0 1",
    "8/8/1p6/8/8/8/5PK1/2k5 b - - 0 1",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "6k1/6p1/8/6KQ/1r6/q2b4/8/8 w - - 0 70",
};

using Clock = std::chrono::steady_clock;

// printf-style formatting into a string, for lines written in one piece.
template <typename... Values> std::string format(const char* pattern, Values... values) {
    // Output beyond 511 characters is cut off, not overrun. Strings must be passed as const char*,
    // since the values go straight into a C variadic call.
    char text[512];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

}  // namespace

size_t bench_position_count() { return std::size(POSITIONS); }

BenchTotals run_bench(SearchState& state, int depth) {
    // Done before the first search because the table's size influences which entries survive, and
    // with them the node counts.
    tt_resize(BENCH_HASH_MIB);
    BenchTotals totals;
    int index = 0;
    for (const char* fen : POSITIONS) {
        ++index;
        // Any nonzero result counts as a rejection. Returning here also skips the closing summary,
        // so a broken run prints no final nodes and nps line.
        if (set_search_position(state, fen) != 0) {
            std::cerr << "bench: position " << index << " rejected: " << fen << std::endl;
            return totals;
        }
        // A fresh state for every position, so that the node counts do not
        // depend on the order of the positions.
        start_new_game(state);

        // The clock covers the search alone; setting up the position and printing stay outside the
        // measured time.
        const auto start = Clock::now();
        const SearchResult result = search_fixed_depth(state, depth);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        totals.nodes += result.nodes;
        totals.seconds += seconds;

        // The line is empty when the root has no move to play or no iteration was completed; 0000
        // then fills the column.
        const std::string best = result.pv.length ? move_to_text(result.pv.moves[0]) : "0000";
        // Flushed line by line: a long run shows its progress.
        std::cout << format("%2d/%zu nodes %10llu score %6d best %-5s %s", index, std::size(POSITIONS),
                            static_cast<unsigned long long>(result.nodes), result.score, best.c_str(), fen)
                  << std::endl;
    }
    totals.complete = true;

    // A total time of zero gives a speed of 0 instead of a division by zero. The speed is printed
    // twice: %.0f rounds and the cast truncates, so 1234.6 appears as 1235 and then as 1234.
    const double nps = totals.seconds > 0 ? double(totals.nodes) / totals.seconds : 0.0;
    std::cout << "Total nodes: " << totals.nodes << "\n"
              << format("Nodes/second: %.0f\n", nps)
              << format("Time: %.3f s (depth %d)\n", totals.seconds, depth) << totals.nodes << " nodes "
              << static_cast<uint64_t>(nps) << " nps" << std::endl;
    return totals;
}
