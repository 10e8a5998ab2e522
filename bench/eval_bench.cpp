// eval_bench: speed of the network evaluation.
//
//   ./build/eval_bench [iterations-scale]
//
// Prints evaluations per second over a fixed set of positions (the
// accumulators are computed once; every call runs the full output pass), the
// cost of recording a move's feature changes, and the cost in nanoseconds of
// one accumulator update for a quiet move, a capture, castling (refresh of
// the king's half plus an incremental other half) and a king move that
// changes bucket, with the refresh cache holding the same placement (warm)
// or the empty board (cold: the whole half is rebuilt).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/make_move.h"
#include "core/move_text.h"
#include "core/position.h"
#include "core/startup.h"
#include "nnue/accumulator.h"
#include "nnue/evaluate.h"
#include "tools/arguments/arguments.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const POSITIONS[] = {
    "startpos",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 1",
    "r3k2r/pppq1ppp/2n2n2/2bpp3/2BPP1b1/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    "2r2rk1/pp1b1ppp/4pn2/q7/3P4/P1PB1N2/4QPPP/R4RK1 b - - 0 1",
    "8/5pk1/6p1/3R4/5P2/6PK/r7/8 w - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "r4rk1/1pp2ppp/p1np1q2/4p3/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

BoardState frame;
Position position;
GameHistory history;
AccumulatorStack accumulators;

// Plays `move` in `fen` and pushes its record; false if the move is not legal.
bool set_up(const char* fen, const char* move) {
    std::string text = fen;
    if (set_from_fen(position, history, text) != 0) return false;
    reset_accumulators(accumulators, position);
    const Move m = match_move_text(position, move);
    if (!m) return false;
    make_move(position, m, frame);
    push_accumulator(accumulators, position, m);
    return true;
}

volatile int64_t sink;

void bench_update(const char* name, const char* fen, const char* move, bool cold_cache, int iterations) {
    if (!set_up(fen, move)) {
        std::printf("%-44s (move %s not legal here)\n", name, move);
        return;
    }
    Accumulator& entry = accumulators.entries[1];
    const bool refresh = entry.needs_refresh;
    update_accumulators(accumulators);
    RefreshEntry* cell = nullptr;
    if (refresh) {
        const Square wk = lowest_square(entry.piece_bitboards[white_king]);
        const Square bk = lowest_square(entry.piece_bitboards[black_king]);
        cell = &accumulators.refresh_table[king_bucket(white, wk)][king_bucket(black, bk)];
    }
    auto clear_cell = [cell] {
        std::memset(cell->piece_bitboards, 0, sizeof(cell->piece_bitboards));
        std::memcpy(cell->values[0], bias_row(), sizeof(cell->values[0]));
        std::memcpy(cell->values[1], bias_row(), sizeof(cell->values[1]));
    };
    const bool cold = cold_cache && cell;
    int64_t total = 0;
    auto start = Clock::now();
    for (int i = 0; i < iterations; ++i) {
        if (cold) clear_cell();
        entry.needs_update = 1;
        update_accumulators(accumulators);
        total += entry.values[0][i & (HIDDEN_SIZE - 1)];
    }
    double elapsed = seconds_since(start);
    if (cold) {  // take out the cost of emptying the cell
        start = Clock::now();
        for (int i = 0; i < iterations; ++i) {
            clear_cell();
            total += cell->values[0][i & (HIDDEN_SIZE - 1)];
        }
        elapsed -= seconds_since(start);
    }
    sink = total;
    std::printf("%-44s %8.1f ns%s\n", name, elapsed / iterations * 1e9, refresh ? "  (refresh)" : "");
}

}  // namespace

int main(int argc, char** argv) {
    int scale = 1;
    arguments::Parser parser(
        "eval_bench",
        "usage: eval_bench [iterations-scale]\n"
        "Network speed: evaluations per second (output pass only), the cost of recording a\n"
        "move's feature changes and the cost of one accumulator update for a quiet move, a\n"
        "capture, castling and a king move into another bucket (refresh cache warm and\n"
        "cold). iterations-scale (1 to 200, default 1) multiplies the number of iterations.\n");
    // 200 keeps the largest loop count, 10,000,000 times the scale, within an int.
    parser.positional_integer("iterations-scale", scale, 1, 200);
    parser.parse(argc, argv);
    initialise_core();

    // Evaluations per second: each position's accumulator is computed once,
    // then evaluate() runs the output pass on it again and again.
    const int per_position = 250000 * scale;
    int64_t checksum = 0;
    double elapsed = 0;
    int evaluations = 0;
    for (const char* fen : POSITIONS) {
        std::string text = fen;
        if (set_from_fen(position, history, text) != 0) {
            std::printf("rejected: %s\n", fen);
            return 1;
        }
        reset_accumulators(accumulators, position);
        const auto start = Clock::now();
        for (int i = 0; i < per_position; ++i) checksum += evaluate(position, accumulators);
        elapsed += seconds_since(start);
        evaluations += per_position;
    }
    sink = checksum;
    std::printf(
        "evaluate (output pass): %d evaluations of %zu positions in %.3f s: %.0f evals/s, "
        "%.1f ns each (checksum %lld)\n",
        evaluations, std::size(POSITIONS), elapsed, evaluations / elapsed, elapsed / evaluations * 1e9,
        static_cast<long long>(checksum));

    // Recording a move's feature changes (the cost of a move that is never evaluated).
    {
        set_up(POSITIONS[1], "c4d5");
        const Move m = match_move_text(position, "e6d5");
        make_move(position, m, frame);
        const int iterations = 10000000 * scale;
        const auto start = Clock::now();
        for (int i = 0; i < iterations; ++i) record_move_features(accumulators.entries[2], position, m);
        const double t = seconds_since(start);
        std::printf("%-44s %8.1f ns\n", "record_move_features (capture)", t / iterations * 1e9);
    }

    const int iterations = 200000 * scale;
    const char* middlegame = POSITIONS[1];
    const char* castling = POSITIONS[2];
    bench_update("update: quiet move (a2a3)", middlegame, "a2a3", false, iterations);
    bench_update("update: capture (c4d5)", middlegame, "c4d5", false, iterations);
    bench_update("update: castling (e1g1), cache warm", castling, "e1g1", false, iterations);
    bench_update("update: king move to another bucket (e1f1)", castling, "e1f1", false, iterations);
    bench_update("update: castling (e1g1), cache cold", castling, "e1g1", true, iterations);
    bench_update("update: king move (e1f1), cache cold", castling, "e1f1", true, iterations);
    return 0;
}
