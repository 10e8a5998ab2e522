/*
 * Turns argv into a filled Options plus the name of the command, or ends the program when
 * something is refused. The command word is read first, because it decides which options get
 * registered. Registration ties an option to a field of Options and, for numbers, to a range; the
 * parse then fills those fields, and the checks after it read them. These later checks cover what
 * a range cannot express: the allowed thread counts, input paths, an executable engine and the
 * place for the output.
 */
#include "tools/trainer/command_line.h"

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <utility>

#include "tools/arguments/arguments.h"
#include "tools/datafile/game_format.h"

namespace trainer {

namespace {

// This is plain text that nothing here ties to the code. The defaults shown for --epochs, --batch,
// --lr, --seed and others repeat the initialisers in Options, and the two "at most" figures repeat
// MAX_BATCH and MAX_CHUNK, so a change on one side has to be made on the other too.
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
          start, ends before its last answer or leaves a position unanswered
          for 60 seconds (it is then stopped) ends the command with status 1.
  bench   [--threads N] [--batch N] [--batches N] [--factoriser-only] [--data PATH...]
          Training speed in positions per second, on random positions or on
          the given data.
)";

// parse_options compares the command with these same spellings. A name added here without a branch
// there would still be given --data, but no required options.
const std::vector<std::string> COMMANDS = {"train", "export", "loss", "eval", "bench"};

// A batch holds a sample of about 140 bytes per position (and bench that
// many random positions eight times over); a chunk holds 8 KiB of
// activations per position. The caps keep both within a few hundred MiB,
// far above what trains well, instead of ending in an allocation failure.
constexpr int MAX_BATCH = 1 << 20;
// At the cap, 16384 positions of 8 KiB each come to 128 MiB of activations.
constexpr int MAX_CHUNK = 1 << 14;

// Reads the options of `command` (each command takes those its help lists)
// and checks the files they name; ends the program with status 2 on anything
// it cannot take, before any work.
void parse_options(int argc, char** argv, arguments::Parser& parser, const std::string& command, Options& o) {
    using arguments::RealRange;
    // The third field set to true shuts out the lower bound, so 0 itself is refused: a scale or a
    // loss power must be above it.
    const RealRange positive{0, std::numeric_limits<double>::max(), true, false};
    // The rates are applied as floats: a larger one would step by infinity.
    const RealRange rate{0, std::numeric_limits<float>::max(), true, false};
    // Unlike `rate`, this range does not set the flag that shuts out 0, so a decay may end at a
    // rate of zero.
    const RealRange final_rate{0, std::numeric_limits<float>::max()};
    const bool train = command == "train", bench = command == "bench";
    // These calls only tie names to fields of `o`; the values arrive in parser.parse below. An
    // option that is not registered for a command leaves its field at the default from Options.
    if (command != "export") parser.texts("--data", o.data);
    if (train || command == "export") parser.text("--out", o.out);
    // The range alone still lets 3, 5, 6 and 7 through; they are refused after the parse.
    if (train || bench || command == "loss") parser.integer("--threads", o.threads, 1, 8);
    if (train || bench) {
        parser.integer("--batch", o.batch, 1, MAX_BATCH);
        parser.flag("--factoriser-only", o.train.factoriser_only);
    }
    if (train) {
        parser.texts("--validation-data", o.validation_data);
        parser.integer("--epochs", o.epochs, 1);
        parser.real("--lr", o.lr, rate);
        parser.real("--lr-final", o.lr_final, final_rate);
        // The default of 0 lies outside the accepted range, so a zero in lr_step can only mean
        // that the option was not given.
        parser.integer("--lr-step", o.lr_step, 1);
        parser.real("--lr-gamma", o.lr_gamma, rate);
        parser.integer("--warmup", o.warmup, 0);
        parser.real("--result-weight", o.train.result_weight, RealRange{0, 1});
        parser.real("--scale", o.train.score_scale, positive);
        parser.real("--loss-power", o.train.loss_power, positive);
        // Here the flags are the other way round: 0 is allowed and holds out no game, while 1 is
        // refused, as it would leave nothing to train on.
        parser.real("--validation", o.load.validation_fraction, RealRange{0, 1, false, true});
        // 0 is a valid limit: load_dataset drops scores whose magnitude is above it, so only
        // positions scored exactly 0 would stay.
        parser.integer("--max-score", o.load.max_score, 0);
        parser.flag("--dedup", o.load.dedup);
        // As with --lr-step, 0 cannot be typed; it stays reserved for "no limit" in LoadSettings.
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
        // Nothing is required for bench, since it falls back to random positions when --data is
        // absent.
        parser.integer("--batches", o.batches, 1);
    }
    // Parsing starts at index 2, after the program name and the command word. Registrations and
    // requirements have to stand above this call, and code that reads the values below it.
    parser.parse(argc, argv, 2);
    // Runs for export and eval as well, which do not register --threads; their default of 2
    // passes.
    if (o.threads != 1 && o.threads != 2 && o.threads != 4 && o.threads != 8)
        arguments::fail("--threads: '" + std::to_string(o.threads) + "' is not 1, 2, 4 or 8");
    // The training code takes its thread count from TrainSettings, so the checked value is copied
    // there once it is known to be good.
    o.train.threads = o.threads;

    // The option name travels with its paths so that a failure names the option the user typed. A
    // command without one of these options has an empty vector here, and no path is checked for
    // it.
    const std::pair<const char*, const std::vector<std::string>*> data_paths[] = {
        {"--data", &o.data}, {"--validation-data", &o.validation_data}};
    for (const auto& [name, paths] : data_paths) {
        for (const std::string& path : *paths) arguments::require_input_path(name, path);
        // The paths are checked one by one first, then expanded with the same function
        // load_dataset uses, so an empty file inside a given directory is found too. Only the
        // first one is reported.
        const std::string empty = datafile::first_empty_file(datafile::collect_data_files(*paths));
        if (!empty.empty())
            arguments::fail(std::string(name) + ": " + empty +
                            " is empty, not a game file (which starts with its 8-byte header)");
    }
    // --net fills `nets` for loss, which takes several files, but `net` for eval, which takes one;
    // that is why the same option name is checked here and again in the table below.
    for (const std::string& path : o.nets) arguments::require_input_file("--net", path);
    // One table serves all commands, because fields left empty are skipped. A new option that
    // names a single input file needs a row here to be checked before work begins.
    const std::pair<const char*, const std::string*> files[] = {
        {"--resume", &o.resume}, {"--init", &o.init},      {"--checkpoint", &o.checkpoint},
        {"--net", &o.net},       {"--fens", &o.fens_file}, {"--engine", &o.engine}};
    for (const auto& [name, path] : files)
        if (!path->empty()) arguments::require_input_file(name, *path);
    // The engine is spawned directly, so it needs execute permission. Without this test the
    // mistake would surface only when engine_evaluations tries to start it.
    if (!o.engine.empty() && access(o.engine.c_str(), X_OK) != 0)
        arguments::fail("--engine: " + o.engine + " is not an executable program");
    if (command == "export") arguments::require_output_file("--out", o.out);
    // Making the folder comes last, so a command line refused by an earlier check leaves no new
    // directory behind. The result of create_directories is ignored because it is also false for a
    // folder that already exists; is_directory decides, and `ec` only adds the reason to the
    // message.
    if (train) {
        std::error_code ec;
        std::filesystem::create_directories(o.out, ec);
        if (!std::filesystem::is_directory(o.out))
            arguments::fail("--out: cannot make the folder " + o.out + (ec ? ": " + ec.message() : ""));
    }
}

}  // namespace

// `o` should arrive with its defaults, since options that are absent from the command line are not
// written.
std::string read_command_line(int argc, char** argv, Options& o) {
    arguments::Parser parser("trainer", HELP);
    const std::string command = parser.command(argc, argv, COMMANDS);
    parse_options(argc, argv, parser, command, o);
    return command;
}

}  // namespace trainer
