// trainer: trains the engine's network from self-play game files, exports
// it to the engine's parameter block, evaluates it on positions and
// measures its own speed. See tools/trainer/README.md.
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/startup.h"
#include "tools/arguments/arguments.h"
#include "tools/datafile/game_format.h"
#include "tools/trainer/dataset.h"
#include "tools/trainer/engine_process.h"
#include "tools/trainer/schedule.h"
#include "tools/trainer/trainer.h"
#include "tools/trainer/yardstick.h"

using namespace trainer;

namespace {

const char* HELP = R"(usage: trainer COMMAND [OPTIONS]

commands:
  train   --data PATH... --out DIR [options]
          Trains the network on the games in PATH (files or directories of
          *.qfg). After every epoch it prints the training and validation
          loss, writes DIR/checkpoint.bin (resumable) and DIR/net-epochN.bin
          (the engine's parameter block); at the end DIR/net.bin.
            --epochs N            passes over the training set (10)
            --batch N             positions per step (16384, at most 1048576)
            --lr X                starting learning rate (0.001)
            --lr-final X          cosine decay, batch by batch, to this rate at the
                                  last batch of the run (0.00001)
            --lr-step N           instead: multiply the rate by --lr-gamma every N epochs
            --lr-gamma X          (0.3)
            --warmup N            the first N batches climb linearly to the rate (0)
            --result-weight X     share of the game result in the target (0.3)
            --scale X             centipawns per sigmoid unit of score and output (400)
            --loss-power X        loss = |sigmoid(out) - target|^X (2)
            --validation X        share of games held out (0.02)
            --validation-data PATH...
                                  instead: hold out the games of these files (left
                                  out of training even where PATH is also in --data)
            --max-score N         drop positions with |score| > N (10000)
            --dedup               keep only the first copy of each position
            --max-positions N     load at most N positions
            --factoriser-only     train only the 768 shared rows (bucket rows stay zero)
            --threads N           1, 2, 4 or 8 (2)
            --chunk N             positions per exchange between threads (256, at most 16384)
            --seed N              initial weights and shuffling (1)
            --resume FILE         continue a run from its checkpoint (same settings)
            --init FILE           start from the weights of a checkpoint or a parameter
                                  block (an engine network), fresh optimiser
  export  --checkpoint FILE --out FILE
          Writes the parameter block of a checkpoint.
  loss    --net FILE... --data PATH... [--threads N]
          The yardstick: loss of each network as the engine evaluates it, on
          every position of the games in PATH, against one fixed target
          (0.7 * sigmoid(score / 400) + 0.3 * result, squared error), whatever
          a run trained with. FILE is a checkpoint or a parameter block. Train
          the networks you compare without these games (--validation-data).
  eval    --net FILE [--fen FEN]... [--fens FILE] [--data PATH... --count N] [--engine BIN]
          Evaluates positions (white's view, centipawns). FILE is a checkpoint
          or a parameter block. Columns: "quantised" (the engine's integer
          formula on the exported block), "float" (the float pass on the
          exported weights: what training optimises), "unrounded" (the float
          pass on the optimiser's weights before rounding); the last two need
          a checkpoint. --data takes the first N validation positions of the games.
          --engine starts an engine binary (directly, without a shell), asks it
          "position fen" + "eval" for each position and prints its answers
          alongside ("refused" where the engine does not take the FEN); the
          engine must have been built with this network. An engine that cannot
          start or ends before its last answer ends the command with status 1.
  bench   [--threads N] [--batch N] [--batches N] [--factoriser-only] [--data PATH...]
          Training speed in positions per second, on random positions or on
          the given data.
)";

struct Options {
    std::vector<std::string> data, fens, validation_data, nets;
    std::string out, resume, init, checkpoint, net, fens_file, engine;
    int epochs = 10, batch = 16384, threads = 2, lr_step = 0, batches = 20, count = 20, warmup = 0;
    double lr = 0.001, lr_final = 0.00001, lr_gamma = 0.3;
    uint64_t seed = 1;
    TrainSettings train;
    LoadSettings load;
};

const std::vector<std::string> COMMANDS = {"train", "export", "loss", "eval", "bench"};

// A batch holds a sample of about 140 bytes per position (and bench that
// many random positions eight times over); a chunk holds 8 KiB of
// activations per position. The caps keep both within a few hundred MiB,
// far above what trains well, instead of ending in an allocation failure.
constexpr int MAX_BATCH = 1 << 20;
constexpr int MAX_CHUNK = 1 << 14;

// Reads the options of `command` (each command takes those its help lists)
// and checks the files they name; ends the program with status 2 on anything
// it cannot take, before any work.
void parse_options(int argc, char** argv, arguments::Parser& parser, const std::string& command, Options& o) {
    using arguments::RealRange;
    const RealRange positive{0, std::numeric_limits<double>::max(), true, false};
    const RealRange non_negative{0};
    const bool train = command == "train", bench = command == "bench";
    if (command != "export") parser.texts("--data", o.data);
    if (train || command == "export") parser.text("--out", o.out);
    if (train || bench || command == "loss") parser.integer("--threads", o.threads, 1, 8);
    if (train || bench) {
        parser.integer("--batch", o.batch, 1, MAX_BATCH);
        parser.flag("--factoriser-only", o.train.factoriser_only);
    }
    if (train) {
        parser.texts("--validation-data", o.validation_data);
        parser.integer("--epochs", o.epochs, 1);
        parser.real("--lr", o.lr, positive);
        parser.real("--lr-final", o.lr_final, non_negative);
        parser.integer("--lr-step", o.lr_step, 1);
        parser.real("--lr-gamma", o.lr_gamma, positive);
        parser.integer("--warmup", o.warmup, 0);
        parser.real("--result-weight", o.train.result_weight, RealRange{0, 1});
        parser.real("--scale", o.train.score_scale, positive);
        parser.real("--loss-power", o.train.loss_power, positive);
        parser.real("--validation", o.load.validation_fraction, RealRange{0, 1, false, true});
        parser.integer("--max-score", o.load.max_score, 0);
        parser.flag("--dedup", o.load.dedup);
        parser.integer("--max-positions", o.load.max_positions, 1);
        parser.integer("--chunk", o.train.chunk_size, 1, MAX_CHUNK);
        parser.integer("--seed", o.seed, 0);
        parser.text("--resume", o.resume);
        parser.text("--init", o.init);
        parser.require({"--data", "--out"});
    } else if (command == "export") {
        parser.text("--checkpoint", o.checkpoint);
        parser.require({"--checkpoint", "--out"});
    } else if (command == "loss") {
        parser.texts("--net", o.nets);
        parser.require({"--net", "--data"});
    } else if (command == "eval") {
        parser.text("--net", o.net);
        parser.each("--fen", o.fens);
        parser.text("--fens", o.fens_file);
        parser.integer("--count", o.count, 1);
        parser.text("--engine", o.engine);
        parser.require({"--net"});
    } else if (bench) {
        parser.integer("--batches", o.batches, 1);
    }
    parser.parse(argc, argv, 2);
    if (o.threads != 1 && o.threads != 2 && o.threads != 4 && o.threads != 8)
        arguments::fail("--threads: '" + std::to_string(o.threads) + "' is not 1, 2, 4 or 8");
    o.train.threads = o.threads;

    const std::pair<const char*, const std::vector<std::string>*> data_paths[] = {
        {"--data", &o.data}, {"--validation-data", &o.validation_data}};
    for (const auto& [name, paths] : data_paths) {
        for (const std::string& path : *paths) arguments::require_input_path(name, path);
        const std::string empty = datafile::first_empty_file(datafile::collect_data_files(*paths));
        if (!empty.empty())
            arguments::fail(std::string(name) + ": " + empty +
                            " is empty, not a game file (which starts with its 8-byte header)");
    }
    for (const std::string& path : o.nets) arguments::require_input_file("--net", path);
    const std::pair<const char*, const std::string*> files[] = {
        {"--resume", &o.resume}, {"--init", &o.init},      {"--checkpoint", &o.checkpoint},
        {"--net", &o.net},       {"--fens", &o.fens_file}, {"--engine", &o.engine}};
    for (const auto& [name, path] : files)
        if (!path->empty()) arguments::require_input_file(name, *path);
    if (!o.engine.empty() && access(o.engine.c_str(), X_OK) != 0)
        arguments::fail("--engine: " + o.engine + " is not an executable program");
    if (command == "export") arguments::require_output_file("--out", o.out);
    if (train) {
        std::error_code ec;
        std::filesystem::create_directories(o.out, ec);
        if (!std::filesystem::is_directory(o.out))
            arguments::fail("--out: cannot make the folder " + o.out + (ec ? ": " + ec.message() : ""));
    }
}

std::string format_seconds(double s) {
    char text[32];
    const int total = int(s + 0.5);
    std::snprintf(text, sizeof text, "%dh%02dm%02ds", total / 3600, total / 60 % 60, total % 60);
    return text;
}

bool export_to(const FloatNetwork& net, const std::string& path, bool verbose) {
    auto block = make_parameter_block();
    ExportReport report;
    export_network(net, *block, &report);
    if (verbose || report.clipped_feature_weights || report.clipped_biases || report.clipped_output_weights ||
        report.clipped_output_biases)
        std::printf("export %s: clipped %" PRIu64 " feature weights, %" PRIu64 " biases, %" PRIu64
                    " output weights, %" PRIu64 " output biases; worst lane %d of 32767\n",
                    path.c_str(), report.clipped_feature_weights, report.clipped_biases,
                    report.clipped_output_weights, report.clipped_output_biases, report.worst_lane);
    if (!save_parameter_block(*block, path)) {
        std::fprintf(stderr, "error: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// A network file given as a checkpoint or as a parameter block, as the
// engine's block; `net` receives the float weights of a checkpoint.
bool load_block(const std::string& path, NetworkParameters& block, FloatNetwork* net, bool* is_checkpoint) {
    FloatNetwork local;
    FloatNetwork& target = net ? *net : local;
    const bool checkpoint = load_checkpoint(path, target, nullptr, nullptr);
    if (is_checkpoint) *is_checkpoint = checkpoint;
    if (checkpoint) {
        export_network(target, block);
        return true;
    }
    return load_parameter_block(path, block);
}

int run_train(Options& o) {
    FloatNetwork net;
    OptimiserState opt;
    int first_epoch = 0;
    if (!o.resume.empty()) {
        if (!load_checkpoint(o.resume, net, &opt, &first_epoch))
            arguments::fail("--resume: " + o.resume + " is not a checkpoint");
        std::printf("resumed from %s after epoch %d\n", o.resume.c_str(), first_epoch);
    } else if (!o.init.empty()) {
        if (!load_checkpoint(o.init, net, nullptr, nullptr)) {
            auto block = make_parameter_block();
            if (!load_parameter_block(o.init, *block))
                arguments::fail("--init: " + o.init + " is neither a checkpoint nor a parameter block");
            import_network(*block, net);
        }
        // A factoriser-only run reads the shared rows alone: bucket rows
        // carried in from the start would vanish from what it trains and
        // come back at the export.
        if (o.train.factoriser_only && has_bucket_rows(net))
            arguments::fail("--init: " + o.init +
                            " has king-bucket rows of its own; train without --factoriser-only");
        std::printf("weights from %s\n", o.init.c_str());
    } else {
        net.initialise(o.seed);
    }

    Dataset held_out;
    if (!o.validation_data.empty()) {
        LoadSettings load = o.load;
        load.validation_fraction = 0;
        load.max_positions = 0;
        if (!load_dataset(o.validation_data, load, held_out) || held_out.train.empty()) {
            std::fprintf(stderr, "error: no validation positions in --validation-data\n");
            return 1;
        }
        o.load.validation_fraction = 0;
        o.load.excluded = &held_out.game_hashes;
    }
    Dataset data;
    if (!load_dataset(o.data, o.load, data) || data.train.empty()) {
        std::fprintf(stderr, "error: no training positions\n");
        return 1;
    }
    if (!o.validation_data.empty()) data.validation = std::move(held_out.train);
    // The yardstick loss of the exported block on the validation set, which
    // compares across runs whatever their target settings.
    auto block = make_parameter_block();
    auto yardstick = [&]() {
        export_network(net, *block);
        return yardstick_loss(*block, data.validation, o.threads);
    };
    {
        std::ofstream log(o.out + "/settings.txt", std::ios::app);
        log << "data:";
        for (const std::string& d : o.data) log << ' ' << d;
        if (!o.validation_data.empty()) {
            log << "\nvalidation data:";
            for (const std::string& d : o.validation_data) log << ' ' << d;
        }
        log << "\ngames " << data.games << " train " << data.train.size() << " validation "
            << data.validation.size() << "\nepochs " << o.epochs << " batch " << o.batch << " lr " << o.lr
            << (o.lr_step ? " step " + std::to_string(o.lr_step) + " gamma " + std::to_string(o.lr_gamma)
                          : " cosine per batch to " + std::to_string(o.lr_final))
            << " warmup " << o.warmup << " result-weight " << o.train.result_weight << " scale "
            << o.train.score_scale << " loss-power " << o.train.loss_power << " factoriser-only "
            << o.train.factoriser_only << " seed " << o.seed << " validation " << o.load.validation_fraction
            << " max-score " << o.load.max_score << " dedup " << o.load.dedup
            << (o.resume.empty() ? "" : " resume " + o.resume) << (o.init.empty() ? "" : " init " + o.init)
            << "\n";
    }

    Trainer trainer(net, opt, o.train);
    std::vector<uint32_t> order(data.train.size());
    const int batches = int((order.size() + o.batch - 1) / o.batch);
    const RateSchedule schedule{o.lr, o.lr_final, o.lr_step, o.lr_gamma, o.epochs, batches, o.warmup};
    std::printf("%zu training positions, %d batches of %d per epoch, %d threads\n", data.train.size(),
                batches, o.batch, o.threads);
    if (first_epoch == 0 && !data.validation.empty())
        std::printf("epoch 0: validation loss %.6f  yardstick %.6f\n", trainer.mean_loss(data.validation),
                    yardstick());
    const auto run_start = std::chrono::steady_clock::now();
    uint64_t positions_done = 0;
    for (int epoch = first_epoch; epoch < o.epochs; ++epoch) {
        for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
        shuffle_indices(order, o.seed * 1000003 + uint64_t(epoch));
        const auto epoch_start = std::chrono::steady_clock::now();
        auto last_report = epoch_start;
        double loss = 0;
        for (int b = 0; b < batches; ++b) {
            const size_t begin = size_t(b) * o.batch;
            const int count = int(std::min<size_t>(o.batch, order.size() - begin));
            loss += trainer.train_batch(data.train.data(), order.data() + begin, count,
                                        float(schedule.rate(epoch, b)));
            positions_done += count;
            const auto now = std::chrono::steady_clock::now();
            if (now - last_report > std::chrono::seconds(2) || b + 1 == batches) {
                last_report = now;
                const double seconds = std::chrono::duration<double>(now - run_start).count();
                const double rate = positions_done / seconds;
                const double left = (double(o.epochs - epoch) * order.size() - (begin + count)) / rate;
                std::fprintf(stderr, "\repoch %d/%d  batch %d/%d  loss %.6f  %.0f positions/s  ETA %s   ",
                             epoch + 1, o.epochs, b + 1, batches, loss / (begin + count), rate,
                             format_seconds(left).c_str());
            }
        }
        std::fputc('\n', stderr);
        const double epoch_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_start).count();
        const double validation = trainer.mean_loss(data.validation);
        const double fixed = data.validation.empty() ? 0.0 : yardstick();
        char validation_text[64] = "-";
        if (!data.validation.empty())
            std::snprintf(validation_text, sizeof validation_text, "%.6f  yardstick %.6f", validation, fixed);
        // The rate of the epoch's last batch.
        const double lr = schedule.rate(epoch, batches - 1);
        std::printf("epoch %d: lr %.7f  training loss %.6f  validation loss %s  (%.0f positions/s)\n",
                    epoch + 1, lr, loss / order.size(), validation_text, order.size() / epoch_seconds);
        std::fflush(stdout);
        {
            std::ofstream log(o.out + "/log.txt", std::ios::app);
            log << "epoch " << epoch + 1 << " lr " << lr << " train " << loss / order.size() << " validation "
                << validation << " yardstick " << fixed << "\n";
        }
        if (!save_checkpoint(o.out + "/checkpoint.bin", net, opt, epoch + 1)) {
            std::fprintf(stderr, "error: cannot write the checkpoint\n");
            return 1;
        }
        if (!export_to(net, o.out + "/net-epoch" + std::to_string(epoch + 1) + ".bin", false)) return 1;
    }
    return export_to(net, o.out + "/net.bin", true) ? 0 : 1;
}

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
    LoadSettings load = o.load;
    load.validation_fraction = 0;
    Dataset data;
    if (!load_dataset(o.data, load, data) || data.train.empty()) {
        std::fprintf(stderr, "error: no positions in --data\n");
        return 1;
    }
    for (const std::string& path : o.nets) {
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
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) fens.push_back(line.substr(0, line.find(" |")));
    }
    if (!o.data.empty()) {
        LoadSettings load;
        load.validation_fraction = 0.5;
        load.quiet = true;
        load.max_positions = uint64_t(o.count) * 4;
        Dataset data;
        load_dataset(o.data, load, data);
        const std::vector<PackedPosition>& source = data.validation.empty() ? data.train : data.validation;
        for (size_t i = 0; i < source.size() && int(i) < o.count; ++i) {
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
        if (!engine_evaluations(o.engine, fens, engine, error)) {
            std::fprintf(stderr, "trainer: --engine: %s\n", error.c_str());
            return 1;
        }
    }

    double float_error = 0;
    int worst_engine = 0, compared = 0, refused = 0;
    for (size_t i = 0; i < fens.size(); ++i) {
        PackedPosition p;
        if (!position_from_fen(fens[i], p) || popcount(p.occupied) > 32) {
            std::printf("%-72s  (unreadable)\n", fens[i].c_str());
            continue;
        }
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
            float_error = std::max(float_error, std::abs(exact - quantised));
        }
        if (!engine.empty()) {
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

// Random positions with both kings and a realistic spread of piece counts.
std::vector<PackedPosition> random_positions(size_t count, uint64_t seed) {
    std::vector<PackedPosition> out;
    out.reserve(count);
    uint64_t state = seed;
    auto next = [&state](uint64_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % n;
    };
    for (size_t i = 0; i < count; ++i) {
        Bitboard pieces[12] = {};
        Bitboard used = 0;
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
        const int others = 8 + int(next(23));
        for (int k = 0; k < others; ++k) {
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

int run_bench(Options& o) {
    std::vector<PackedPosition> positions;
    if (!o.data.empty()) {
        Dataset data;
        o.load.validation_fraction = 0;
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
    std::vector<uint32_t> order(positions.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
    shuffle_indices(order, o.seed);

    auto batch_at = [&](int b) {
        return order.data() + (size_t(b) * o.batch) % (order.size() - o.batch + 1);
    };
    trainer.train_batch(positions.data(), batch_at(0), o.batch, 0.001f);  // warm-up: page in the weights
    double accumulate_seconds = 0, step_seconds = 0;
    const std::clock_t cpu_start = std::clock();
    for (int b = 1; b <= o.batches; ++b) {
        const auto t0 = std::chrono::steady_clock::now();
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
    std::printf("forward+backward %.0f positions/s, optimiser step %.1f ms per batch\n",
                positions_done / accumulate_seconds, 1000 * step_seconds / o.batches);
    std::printf("training speed: %.0f positions/s\n", positions_done / (accumulate_seconds + step_seconds));
    // On a shared machine the wall-clock rate depends on the other load; the
    // rate per CPU second does much less.
    std::printf("per CPU second: %.0f positions (all threads together)\n", positions_done / cpu_seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // keep results and progress lines in order
    arguments::Parser parser("trainer", HELP);
    const std::string command = parser.command(argc, argv, COMMANDS);
    Options o;
    parse_options(argc, argv, parser, command, o);
    initialise_core();
    try {
        if (command == "train") return run_train(o);
        if (command == "export") return run_export(o);
        if (command == "loss") return run_loss(o);
        if (command == "eval") return run_eval(o);
        return run_bench(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
