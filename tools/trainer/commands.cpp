/*
 * Each command sets up a network, feeds it positions where it needs them and prints its figures on
 * stdout. Export and bench work on float weights; loss works on parameter blocks, and eval on a
 * block plus, for a checkpoint, the float network behind it. Networks named in the options are
 * read before any data is loaded, so a bad path is refused early. Bench alone trains, on a fresh
 * network that it does not save.
 */
#include "tools/trainer/commands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/arguments/arguments.h"
#include "tools/datafile/game_format.h"
#include "tools/trainer/checkpoint.h"
#include "tools/trainer/dataset.h"
#include "tools/trainer/engine_process.h"
#include "tools/trainer/trainer.h"
#include "tools/trainer/yardstick.h"

namespace trainer {

namespace {

// Random positions with both kings and a realistic spread of piece counts.
std::vector<PackedPosition> random_positions(size_t count, uint64_t seed) {
    std::vector<PackedPosition> out;
    out.reserve(count);
    // A linear congruential generator: its low bits repeat with short periods, so each draw uses
    // only the top 31.
    uint64_t state = seed;
    auto next = [&state](uint64_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % n;
    };
    for (size_t i = 0; i < count; ++i) {
        Bitboard pieces[12] = {};
        Bitboard used = 0;
        // Draws squares until one is free and, for a pawn, off the first and last row. This ends
        // because a board gets at most 32 pieces, while pawns alone have 48 squares to choose
        // from.
        auto place = [&](Piece piece) {
            for (;;) {
                Square s = Square(next(64));
                if (used & square_bb(s)) continue;
                if (type_of(piece) == pawn && (row_of(s) == 0 || row_of(s) == 7)) continue;
                used |= square_bb(s);
                pieces[piece] |= square_bb(s);
                return;
            }
        };
        place(white_king);
        place(black_king);
        // next(23) gives 0 to 22, so 8 to 30 pieces join the kings and the board holds 10 to 32,
        // within the limit that run_eval applies too.
        const int others = 8 + int(next(23));
        for (int k = 0; k < others; ++k) {
            // Six of the 14 entries are pawns. Draws are independent, so a side can get nine pawns
            // or three queens, and nothing tests for checks: the boards serve for timing, not as
            // legal chess.
            static const Piece mix[] = {white_pawn,   white_pawn,   white_pawn, white_knight, white_bishop,
                                        white_rook,   white_queen,  black_pawn, black_pawn,   black_pawn,
                                        black_knight, black_bishop, black_rook, black_queen};
            place(mix[next(std::size(mix))]);
        }
        out.push_back(
            pack_position(pieces, Color(next(2)), int16_t(int(next(1201)) - 600), uint8_t(next(3))));
    }
    return out;
}

}  // namespace

int run_export(Options& o) {
    FloatNetwork net;
    if (!load_checkpoint(o.checkpoint, net, nullptr, nullptr))
        arguments::fail("--checkpoint: " + o.checkpoint + " is not a checkpoint");
    return export_to(net, o.out, true) ? 0 : 1;
}

int run_loss(Options& o) {
    // Every network is read once before the (long) load of the data.
    auto block = make_parameter_block();
    for (const std::string& path : o.nets)
        if (!load_block(path, *block, nullptr, nullptr))
            arguments::fail("--net: " + path + " is neither a checkpoint nor a parameter block");
    // With a fraction of 0 no hash falls below the held-out bound, so every position lands in
    // data.train, the only list used below. The copy leaves the options as they were read.
    LoadSettings load = o.load;
    load.validation_fraction = 0;
    Dataset data;
    // load_dataset tells only whether some file could be opened; the second test catches files
    // that hold no positions or whose positions were all dropped.
    if (!load_dataset(o.data, load, data) || data.train.empty()) {
        std::fprintf(stderr, "error: no positions in --data\n");
        return 1;
    }
    for (const std::string& path : o.nets) {
        // One block serves all the networks and holds just the last of them after the first pass,
        // so each is read again. A file can change during the load, hence the second check.
        if (!load_block(path, *block, nullptr, nullptr)) {
            std::fprintf(stderr, "error: %s can no longer be read\n", path.c_str());
            return 1;
        }
        const ScaleFit fit = yardstick_fit(*block, data.train, o.threads);
        std::printf(
            "%s: yardstick loss %.6f over %zu positions; %.6f at the best scale (evaluation x %.3f)\n",
            path.c_str(), fit.loss, data.train.size(), fit.fitted_loss, fit.factor);
    }
    return 0;
}

int run_eval(Options& o) {
    FloatNetwork net;
    auto block = make_parameter_block();
    bool is_checkpoint = false;
    if (!load_block(o.net, *block, &net, &is_checkpoint))
        arguments::fail("--net: " + o.net + " is neither a checkpoint nor a parameter block");

    std::vector<std::string> fens = o.fens;
    if (!o.fens_file.empty()) {
        std::ifstream in(o.fens_file);
        // Cuts the text from " |" on, so "FEN | 35" gives "FEN". Without that mark find returns
        // npos and substr keeps the whole line.
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) fens.push_back(line.substr(0, line.find(" |")));
    }
    if (!o.data.empty()) {
        LoadSettings load;
        // Sends about half the games to validation, and the limit counts both lists: a count of 20
        // stops the load at 80 positions or a little more, about 40 of them held out. Whole games
        // go to one side, so a short load can leave validation empty; the training list then steps
        // in.
        load.validation_fraction = 0.5;
        load.quiet = true;
        load.max_positions = uint64_t(o.count) * 4;
        Dataset data;
        load_dataset(o.data, load, data);
        const std::vector<PackedPosition>& source = data.validation.empty() ? data.train : data.validation;
        for (size_t i = 0; i < source.size() && int(i) < o.count; ++i) {
            // Positions from data become FEN text like the others, because the engine is asked in
            // text and its answers are matched to this one list by index.
            datafile::PackedBoard board;
            board.occupied = source[i].occupied;
            std::memcpy(board.nibbles, source[i].nibbles, sizeof board.nibbles);
            board.side_to_move = source[i].side_to_move;
            fens.push_back(datafile::packed_to_fen(board));
        }
    }
    std::vector<EngineAnswer> engine;
    if (!o.engine.empty()) {
        std::string error;
        // The whole list is answered before the first row is printed, so an engine that fails
        // leaves no partial table.
        if (!engine_evaluations(o.engine, fens, engine, error)) {
            std::fprintf(stderr, "trainer: --engine: %s\n", error.c_str());
            return 1;
        }
    }

    double float_error = 0;
    int worst_engine = 0, compared = 0, refused = 0;
    for (size_t i = 0; i < fens.size(); ++i) {
        PackedPosition p;
        // An unreadable entry keeps its row but enters none of the maxima. The engine's answers
        // stay aligned, since both lists are indexed by i.
        if (!position_from_fen(fens[i], p) || popcount(p.occupied) > 32) {
            std::printf("%-72s  (unreadable)\n", fens[i].c_str());
            continue;
        }
        // Turns scores from the side to move into White's view, which the engine's answers use: 35
        // with Black to move is printed as -35.
        const int sign = p.side_to_move == white ? 1 : -1;
        const int quantised = sign * quantised_evaluate(*block, p);
        std::printf("%-72s  quantised %6d", fens[i].c_str(), quantised);
        if (is_checkpoint) {
            // "float": the float pass on the exported weights, which is what
            // quantisation-aware training optimises; "unrounded": the same
            // pass on the optimiser's unrounded weights behind them.
            const double exact = sign * EVAL_SCALE * forward(net, p, true);
            const double unrounded = sign * EVAL_SCALE * forward(net, p, false);
            std::printf("  float %8.1f  unrounded %8.1f", exact, unrounded);
            // Only the pass on the exported weights is compared; the unrounded one would add the
            // effect of rounding the weights to the difference.
            float_error = std::max(float_error, std::abs(exact - quantised));
        }
        if (!engine.empty()) {
            // A refused position has no usable value, so it is counted apart and kept out of the
            // largest difference.
            if (!engine[i].answered) {
                std::printf("  engine (refused)");
                ++refused;
            } else {
                std::printf("  engine %6d", engine[i].white_eval);
                worst_engine = std::max(worst_engine, std::abs(engine[i].white_eval - quantised));
                ++compared;
            }
        }
        std::printf("\n");
    }
    if (is_checkpoint) std::printf("largest |float - quantised|: %.2f cp\n", float_error);
    if (!engine.empty())
        std::printf("largest |engine - quantised| over %d positions: %d cp%s\n", compared, worst_engine,
                    refused ? (" (the engine refused " + std::to_string(refused) + ")").c_str() : "");
    return 0;
}

int run_bench(Options& o) {
    std::vector<PackedPosition> positions;
    if (!o.data.empty()) {
        Dataset data;
        o.load.validation_fraction = 0;
        // Loads no more than the timed batches can use: 20 batches of 16384 make 327680 positions.
        o.load.max_positions = uint64_t(o.batch) * o.batches;
        load_dataset(o.data, o.load, data);
        positions = std::move(data.train);
    }
    if (positions.empty()) positions = random_positions(size_t(o.batch) * std::min(o.batches, 8), o.seed);
    // Small data sets are repeated up to one batch.
    for (size_t i = 0; positions.size() < size_t(o.batch); ++i) positions.push_back(positions[i]);
    FloatNetwork net;
    net.initialise(o.seed);
    OptimiserState opt;
    Trainer trainer(net, opt, o.train);
    // The trainer takes positions through indices, so shuffling these spreads each batch over the
    // data without moving the positions.
    std::vector<uint32_t> order(positions.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    shuffle_indices(order, o.seed);

    // The modulus is the number of valid starts, so a batch never runs past the end. With 131072
    // positions and batches of 16384 it is 114689: batch 7 starts at 114688, the last valid start,
    // and batch 8 wraps to 16383. The fill above keeps the modulus at 1 or more.
    auto batch_at = [&](int b) {
        return order.data() + (size_t(b) * o.batch) % (order.size() - o.batch + 1);
    };
    trainer.train_batch(positions.data(), batch_at(0), o.batch, 0.001f);  // warm-up: page in the weights
    double accumulate_seconds = 0, step_seconds = 0;
    // Started after the warm-up, so that batch counts in neither clock. The CPU clock adds up the
    // time of all threads.
    const std::clock_t cpu_start = std::clock();
    for (int b = 1; b <= o.batches; ++b) {
        const auto t0 = std::chrono::steady_clock::now();
        // accumulate must come before step, which applies the gradients it gathered; calling them
        // apart lets each be timed.
        trainer.accumulate(positions.data(), batch_at(b), o.batch);
        const auto t1 = std::chrono::steady_clock::now();
        trainer.step(0.001f);
        const auto t2 = std::chrono::steady_clock::now();
        accumulate_seconds += std::chrono::duration<double>(t1 - t0).count();
        step_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    const double positions_done = double(o.batch) * o.batches;
    std::printf("%s, %d threads, batch %d, %d batches, %s positions\n",
                o.train.factoriser_only ? "factoriser only (768 rows)" : "full network (7680 + 768 rows)",
                o.threads, o.batch, o.batches, o.data.empty() ? "random" : "data");
    // The first rate leaves out the optimiser, the next includes it: 327680 positions with 2 s of
    // accumulate and 0.5 s of steps give 163840/s, 25.0 ms per batch and 131072/s.
    std::printf("forward+backward %.0f positions/s, optimiser step %.1f ms per batch\n",
                positions_done / accumulate_seconds, 1000 * step_seconds / o.batches);
    std::printf("training speed: %.0f positions/s\n", positions_done / (accumulate_seconds + step_seconds));
    // On a shared machine the wall-clock rate depends on the other load; the
    // rate per CPU second does much less.
    std::printf("per CPU second: %.0f positions (all threads together)\n", positions_done / cpu_seconds);
    return 0;
}

}  // namespace trainer
