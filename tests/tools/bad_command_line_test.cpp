// Every tool and benchmark, run as a user would run it, with command lines it
// must refuse: each answers with exit status 2 and one line on stderr that
// names the program and the argument (or file), and writes nothing on
// stdout, so no work has started. The faults are built so that each line has
// exactly one; the other arguments are valid.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tools/datafile/game_format.h"
#include "tools/trainer/checkpoint.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How a program is run besides its arguments.
struct Conditions {
    std::string standard_output;  // a path to write it to instead of the test's pipe; "": the pipe
    rlim_t memory = 0;  // the address-space limit (RLIMIT_AS) in bytes; 0: none
    rlim_t file_size = 0;  // the file-size limit (RLIMIT_FSIZE) in bytes, a full disk; 0: none
    std::string temporary_folder = "";  // its TMPDIR; "": the test's
};

// Runs the program with the arguments (no shell), stdin empty, under the
// conditions; killed if it is still running after `kill_after_seconds` (a
// refusal takes no time at all).
ProgramOutcome run(const std::string& program, const std::vector<std::string>& arguments,
                   const Conditions& conditions = {}, double kill_after_seconds = 60) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_program(words, "", kill_after_seconds, [&conditions] {
        if (!conditions.standard_output.empty()) {
            const int out = open(conditions.standard_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) dup2(out, 1);
        }
        if (!conditions.temporary_folder.empty()) setenv("TMPDIR", conditions.temporary_folder.c_str(), 1);
        if (conditions.memory) {
            const rlimit limit{conditions.memory, conditions.memory};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (conditions.file_size) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails (EFBIG) instead of ending the program
            const rlimit limit{conditions.file_size, conditions.file_size};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    });
}

std::string command_text(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& a : arguments) text += " " + a;
    return text;
}

struct BadLine {
    std::vector<std::string> arguments;
    std::string expected;  // what the error line must contain
};

// A scratch folder with the files the command lines name.
class BadCommandLine : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("quillfen_bad_lines_" + std::to_string(::getpid()));
        fs::create_directories(folder / "empty_folder");
        std::ofstream(path("openings.epd")) << "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n";
        std::ofstream(path("empty.epd")) << "# no lines\n";
        std::ofstream(path("mated.epd")) << "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1\n";
        std::ofstream(path("illegal.pgn")) << "[Event \"x\"]\n\n1. e4 e4 *\n";
        std::ofstream(path("junk.bin")) << "not a network, a checkpoint or a game\n";
        std::ofstream(path("empty.qfg"));  // not even the header of a game file
        fs::create_directories(folder / "folder_with_empty");
        std::ofstream(path("folder_with_empty/games.qfg"));
        mkfifo(path("fifo").c_str(), 0644);  // no writer ever comes: opening it to read would wait forever
        fs::create_symlink("/dev/full", path("full"));  // a device whose every write fails
        fs::create_symlink("/dev/null", path("null"));
        fs::create_symlink("/no-such-folder-quillfen/x.bin", path("dangling"));
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    void expect_refused(const std::string& program, const std::vector<BadLine>& lines) {
        const std::string name = fs::path(program).filename().string();
        for (const BadLine& line : lines) {
            const std::string where = name + command_text(line.arguments);
            const ProgramOutcome o = run(program, line.arguments);
            ASSERT_TRUE(o.exited) << where << ": ended by a signal or still running";
            EXPECT_EQ(o.status, 2) << where << "\n" << o.err;
            EXPECT_EQ(o.out, "") << where;
            // One line: "<program>: <what>", naming the argument.
            EXPECT_EQ(o.err.rfind(name + ": ", 0), 0u) << where << "\n" << o.err;
            EXPECT_TRUE(!o.err.empty() && o.err.find('\n') == o.err.size() - 1) << where << "\n" << o.err;
            EXPECT_NE(o.err.find(line.expected), std::string::npos) << where << "\n" << o.err;
        }
    }

    fs::path folder;
};

// Its parent folder does not exist, so no file can be created there.
const std::string NO_FOLDER = "/no-such-folder-quillfen/x.bin";

TEST_F(BadCommandLine, Bench) {
    // The positional depth takes 1 to 126. -3 is read as a number and fails the range, while
    // --depth is taken for an option, and this program has none of that name.
    expect_refused(QUILLFEN_BENCH, {
                                       {{"abc"}, "depth: 'abc' is not a whole number"},
                                       {{"12x"}, "depth: '12x' is not a whole number"},
                                       {{"0"}, "depth: '0' is below the minimum 1"},
                                       {{"-3"}, "depth: '-3' is below the minimum 1"},
                                       {{"127"}, "depth: '127' is above the maximum 126"},
                                       {{"12", "13"}, "unexpected argument '13'"},
                                       {{"--depth", "12"}, "unknown option --depth"},
                                   });
}

TEST_F(BadCommandLine, PerftBench) {
    expect_refused(QUILLFEN_PERFT_BENCH, {
                                             {{"6"}, "unexpected argument '6'"},
                                             {{"--depth"}, "unknown option --depth"},
                                         });
}

TEST_F(BadCommandLine, EvalBench) {
    expect_refused(QUILLFEN_EVAL_BENCH, {
                                            {{"x"}, "iterations-scale: 'x' is not a whole number"},
                                            {{"0"}, "iterations-scale: '0' is below the minimum 1"},
                                            {{"201"}, "iterations-scale: '201' is above the maximum 200"},
                                            {{"2", "2"}, "unexpected argument '2'"},
                                        });
}

TEST_F(BadCommandLine, Netbuild) {
    expect_refused(QUILLFEN_NETBUILD, {
                                          {{}, "OUTPUT.bin is missing"},
                                          {{path("a.bin"), path("b.bin")}, "unexpected argument"},
                                          {{NO_FOLDER}, "OUTPUT.bin: cannot write " + NO_FOLDER},
                                          {{path("empty_folder")}, path("empty_folder") + " is a folder"},
                                          // A folder that takes no new file: found before the work.
                                          {{"/proc/x.bin"}, "OUTPUT.bin: cannot write /proc/x.bin"},
                                          // A link is followed: its target's folder must take the file.
                                          {{path("dangling")},
                                           "OUTPUT.bin: cannot write " + path("dangling") +
                                               ": there is no folder /no-such-folder-quillfen"},
                                          {{"--seed", "1"}, "unknown option --seed"},
                                      });
}

TEST_F(BadCommandLine, Datagen) {
    // Valid apart from the fault added to it.
    auto with = [&](std::vector<std::string> fault) {
        std::vector<std::string> words = {"--games",       "1",          "--out",
                                          path("out.qfg"), "--openings", path("openings.epd")};
        words.insert(words.end(), fault.begin(), fault.end());
        return words;
    };
    expect_refused(
        QUILLFEN_DATAGEN,
        {
            {with({"--nodes", "-3"}), "--nodes: '-3' is below the minimum 0"},
            {with({"--nodes", "4294967296"}), "--nodes: '4294967296' is above the maximum"},
            {with({"--games", "0"}), "--games: '0' is below the minimum 1"},
            {with({"--games", "ten"}), "--games: 'ten' is not a whole number"},
            {with({"--depth", "0"}), "--depth: '0' is below the minimum 1"},
            {with({"--depth", "128"}), "--depth: '128' is above the maximum 127"},
            {with({"--hash", "0"}), "--hash: '0' is below the minimum 1"},
            {with({"--workers", "0"}), "--workers: '0' is below the minimum 1"},
            {with({"--max-plies", "0"}), "--max-plies: '0' is below the minimum 1"},
            {with({"--win-plies", "-1"}), "--win-plies: '-1' is below the minimum 0"},
            {with({"--balance", "1.5"}), "--balance: '1.5' is not a whole number"},
            {with({"--seed"}), "--seed needs a value"},
            {with({"--seed", "--nodes", "5"}), "--seed needs a value"},
            {with({"--bogus", "1"}), "unknown option --bogus"},
            {with({"stray"}), "unexpected argument 'stray'"},
            // The flags the launcher gives its workers.
            {with({"--workers", "2", "--worker", "2"}), "--worker: 2 is not below --workers 2"},
            {with({"--worker", "-1"}), "--worker: '-1' is below the minimum 0"},
            {with({"--worker", "x"}), "--worker: 'x' is not a whole number"},
            {{"--out", path("out.qfg")}, "--games is required"},
            {{"--games", "1"}, "--out is required"},
            {with({"--openings", path("missing.epd")}), "--openings: cannot read '" + path("missing.epd")},
            {with({"--openings", path("empty_folder")}),
             "--openings: " + path("empty_folder") + " is a folder"},
            {with({"--openings", path("empty.epd")}), "--openings: no opening lines in " + path("empty.epd")},
            {with({"--openings", path("mated.epd")}),
             "--openings: no position of the book " + path("mated.epd") + " can be played from"},
            {with({"--openings", path("illegal.pgn")}),
             "--openings: no game of the PGN book " + path("illegal.pgn")},
            {with({"--out", NO_FOLDER}), "--out: cannot write " + NO_FOLDER},
            // A folder that takes no new files: found before any game is played.
            {with({"--out", "/proc/o.qfg"}), "--out: cannot write /proc/o.qfg"},
            {with({"--openings", ""}), "--openings: cannot read ''"},
            // Opening a FIFO to read waits for a writer, forever if none comes.
            {with({"--openings", path("fifo")}), "--openings: " + path("fifo") + " is not a regular file"},
            {with({"--openings", "/dev/zero"}), "--openings: /dev/zero is not a regular file"},
            {with({"--chess960", "960"}), "--chess960: '960' is neither frc nor dfrc"},
            {with({"--chess960", "frc"}), "--chess960: not with --openings"},
        });
    EXPECT_FALSE(fs::exists(path("out.qfg")));
}

TEST_F(BadCommandLine, Datafile) {
    const std::string data = path("junk.bin");
    expect_refused(
        QUILLFEN_DATAFILE,
        {
            {{}, "a command is needed: stats, dump, games, merge, dedup or import-pgn"},
            {{"count", data}, "unknown command 'count'"},
            {{"stats"}, "PATH is missing"},
            {{"stats", path("missing.qfg")}, "PATH: cannot read '" + path("missing.qfg")},
            {{"stats", path("empty_folder")}, "no *.qfg files"},
            {{"stats", "/dev/zero"}, "PATH: /dev/zero is neither a file nor a folder"},
            {{"stats", path("empty.qfg")}, "PATH: " + path("empty.qfg") + " is empty, not a game file"},
            {{"games", path("folder_with_empty")},
             "PATH: " + path("folder_with_empty/games.qfg") + " is empty, not a game file"},
            {{"stats", "--all", data}, "unknown option --all"},
            {{"stats", "-o", path("x.txt"), data}, "unknown option -o"},
            {{"merge", data}, "merge needs -o OUT"},
            {{"dump", data, "-o"}, "-o needs a value"},
            {{"dump", "-o", NO_FOLDER, data}, "-o: cannot write " + NO_FOLDER},
            {{"merge", "-o", data, data}, "-o: the output " + data + " is also an input"},
            {{"import-pgn", data}, "import-pgn needs -o OUT"},
            {{"import-pgn", "-o", path("out.qfg"), path("empty_folder")}, "no *.pgn or *.bz2 files"},
            {{"import-pgn", "-o", "/proc/out.qfg", data}, "-o: cannot write /proc/out.qfg"},
            {{"merge", "-o", path("dangling"), data},
             "-o: cannot write " + path("dangling") + ": there is no folder /no-such-folder-quillfen"},
        });
}

TEST_F(BadCommandLine, Trainer) {
    const std::string data = path("junk.bin"), out = path("run");
    auto train = [&](std::vector<std::string> fault) {
        std::vector<std::string> words = {"train", "--data", data, "--out", out};
        words.insert(words.end(), fault.begin(), fault.end());
        return words;
    };
    expect_refused(
        QUILLFEN_TRAINER,
        {
            {{}, "a command is needed: train, export, loss, eval or bench"},
            {{"fly"}, "unknown command 'fly'"},
            {train({"--epochs", "abc"}), "--epochs: 'abc' is not a whole number"},
            {train({"--epochs", "0"}), "--epochs: '0' is below the minimum 1"},
            {train({"--batch", "0"}), "--batch: '0' is below the minimum 1"},
            {train({"--batch", "-5"}), "--batch: '-5' is below the minimum 1"},
            {train({"--batch", "1048577"}), "--batch: '1048577' is above the maximum 1048576"},
            {train({"--lr", "0"}), "--lr: '0' must be above 0"},
            {train({"--lr", "fast"}), "--lr: 'fast' is not a number"},
            {train({"--lr-step", "0"}), "--lr-step: '0' is below the minimum 1"},
            {train({"--warmup", "-1"}), "--warmup: '-1' is below the minimum 0"},
            {train({"--validation", "1"}), "--validation: '1' must be below 1"},
            {train({"--result-weight", "1.5"}), "--result-weight: '1.5' is above the maximum 1"},
            {train({"--scale", "nan"}), "--scale: 'nan' is not a number"},
            // Values that a float, in which they are applied, cannot hold.
            {train({"--scale", "1e-300"}), "--scale: '1e-300' is out of range"},
            {train({"--lr", "1e300"}), "--lr: '1e300' is above the maximum 3.40282e+38"},
            {train({"--threads", "3"}), "--threads: '3' is not 1, 2, 4 or 8"},
            {train({"--threads", "16"}), "--threads: '16' is above the maximum 8"},
            {train({"--chunk", "0"}), "--chunk: '0' is below the minimum 1"},
            {train({"--chunk", "16385"}), "--chunk: '16385' is above the maximum 16384"},
            {train({"--count", "5"}), "unknown option --count"},
            {train({"--seed"}), "--seed needs a value"},
            {{"train", "--data", "--out", out}, "--data needs a value"},
            {{"train", "--out", out}, "--data is required"},
            {{"train", "--data", data}, "--out is required"},
            {{"train", "--data", path("missing.qfg"), "--out", out},
             "--data: cannot read '" + path("missing.qfg")},
            {train({"--validation-data", path("missing.qfg")}), "--validation-data: cannot read"},
            {{"train", "--data", path("empty.qfg"), "--out", out},
             "--data: " + path("empty.qfg") + " is empty"},
            {train({"--validation-data", path("folder_with_empty")}),
             "--validation-data: " + path("folder_with_empty/games.qfg") + " is empty"},
            {{"loss", "--net", data, "--data", "/dev/zero"},
             "--data: /dev/zero is neither a file nor a folder"},
            {train({"--resume", path("missing.bin")}), "--resume: cannot read '" + path("missing.bin")},
            {train({"--resume", data}), "--resume: " + data + " is not a checkpoint"},
            {train({"--resume", path("fifo")}), "--resume: " + path("fifo") + " is not a regular file"},
            {train({"--init", path("empty_folder")}), "--init: " + path("empty_folder") + " is a folder"},
            {{"train", "--data", data, "--out", data}, "--out: cannot make the folder " + data},
            {{"export", "--checkpoint", data}, "--out is required"},
            {{"export", "--checkpoint", data, "--out", NO_FOLDER}, "--out: cannot write " + NO_FOLDER},
            {{"export", "--checkpoint", data, "--out", path("x.bin")},
             "--checkpoint: " + data + " is not a checkpoint"},
            {{"export", "--checkpoint", data, "--out", path("x.bin"), "--epochs", "3"},
             "unknown option --epochs"},
            {{"loss", "--net", data, "--data", data}, "--net: " + data + " is neither a checkpoint nor"},
            {{"loss", "--net", path("missing.bin"), "--data", data}, "--net: cannot read"},
            {{"loss", "--net", data}, "--data is required"},
            {{"eval", "--net", data, "--count", "0"}, "--count: '0' is below the minimum 1"},
            {{"eval", "--net", data, "--fens", path("missing.txt")}, "--fens: cannot read"},
            {{"eval", "--net", data, "--fens", path("fifo")},
             "--fens: " + path("fifo") + " is not a regular file"},
            {{"eval", "--net", data, "--engine", path("missing")}, "--engine: cannot read"},
            {{"eval", "--net", data, "--engine", data},
             "--engine: " + data + " is not an executable program"},
            {{"eval", "--net", data}, "--net: " + data + " is neither a checkpoint nor"},
            {{"bench", "--batches", "0"}, "--batches: '0' is below the minimum 1"},
            {{"bench", "--batch", "2x"}, "--batch: '2x' is not a whole number"},
            {{"bench", "--batch", "2000000000"}, "--batch: '2000000000' is above the maximum 1048576"},
        });
}

// --help stays: the usage on stdout, status 0, whatever else is on the line.
TEST_F(BadCommandLine, HelpIsStillAnswered) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> lines = {
        {QUILLFEN_BENCH, {"--help"}},
        {QUILLFEN_PERFT_BENCH, {"-h"}},
        {QUILLFEN_EVAL_BENCH, {"--help"}},
        {QUILLFEN_NETBUILD, {"--help"}},
        {QUILLFEN_DATAGEN, {"--games", "0", "--help"}},
        {QUILLFEN_DATAFILE, {"stats", "--help"}},
        {QUILLFEN_TRAINER, {"train", "--batch", "0", "--help"}},
    };
    for (const auto& [program, arguments] : lines) {
        const ProgramOutcome o = run(program, arguments);
        EXPECT_TRUE(o.exited && o.status == 0) << program << command_text(arguments);
        EXPECT_EQ(o.out.rfind("usage: ", 0), 0u) << program << "\n" << o.out;
        EXPECT_EQ(o.err, "") << program;
    }
}

// A file that is cut short is read up to its last complete game; the error
// names the file and the byte offset where the cut game starts.
TEST_F(BadCommandLine, TruncatedDataFileIsNamedWithTheOffset) {
    datafile::GameRecord game;
    ASSERT_TRUE(datafile::fen_to_packed("4k3/8/8/8/8/8/8/4K2R w K - 0 1", game.start));
    game.moves = {{build_move(63, 62, quiet), 20, true}};
    const std::string file = path("cut.qfg");
    {
        datafile::GameWriter writer;
        ASSERT_TRUE(writer.open(file));
        ASSERT_TRUE(writer.write(game));
        ASSERT_TRUE(writer.write(game));
    }
    const uint64_t size = fs::file_size(file);
    fs::resize_file(file, size - 2);
    const uint64_t second_game = 8 + (size - 8) / 2;
    const ProgramOutcome o = run(QUILLFEN_DATAFILE, {"stats", file});
    EXPECT_TRUE(o.exited && o.status == 1) << o.err;
    EXPECT_NE(o.out.find("games               1\n"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(file + ": truncated game record at byte " + std::to_string(second_game)),
              std::string::npos)
        << o.err;
}

// ---------------------------------------------------------------- work that fails

// Command lines the programs take, whose work then fails: an output that
// cannot be written (a full device, a full disk, a closed standard output),
// input with nothing to import, a training whose loss is not a number, an
// engine that never answers, a table the memory cannot give. Each ends with
// status 1 and one line on stderr that says why, claims nothing it did not
// do ("wrote ..."), and leaves every path as it was: a device is written in
// place and never removed, a link stays a link, a file keeps its old
// content, and no temporary file is left behind.
constexpr rlim_t FULL_DISK = 64 * 1024;  // bytes a file may have
constexpr rlim_t SMALL_MEMORY = rlim_t(1) << 30;  // a GiB of address space

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

struct FailingLine {
    std::vector<std::string> arguments;
    std::string expected;  // what the error line must contain
    Conditions conditions = {};
};

class FailedWork : public BadCommandLine {
protected:
    void SetUp() override {
        BadCommandLine::SetUp();
        std::ofstream(path("kept.qfg")) << "old";
        std::ofstream(path("kept.txt")) << "old";
        std::ofstream(path("kept.bin")) << "old";
        write_shuffle_games(path("shuffle.qfg"));
        // Bytes that are no text at all, and a file of no games.
        std::mt19937_64 random(7);
        std::string noise(1 << 20, '\0');
        for (char& c : noise) c = char(random());
        std::ofstream(path("random.pgn"), std::ios::binary) << noise;
        std::ofstream(path("empty.pgn"));
    }

    // Legal games long enough that each text and game output passes 64 KiB:
    // the knights go out and back, 4000 plies, every position flagged.
    static void write_shuffle_games(const std::string& file) {
        const Move cycle[] = {build_move(62, 45, quiet), build_move(6, 21, quiet), build_move(45, 62, quiet),
                              build_move(21, 6, quiet)};
        datafile::GameWriter writer;
        ASSERT_TRUE(writer.open(file));
        for (int g = 0; g < 8; ++g) {
            datafile::GameRecord game;
            ASSERT_TRUE(datafile::fen_to_packed("startpos", game.start));
            for (int ply = 0; ply < 4000; ++ply)
                game.moves.push_back({cycle[ply % 4], int16_t(g * 10 + ply % 7), true});
            ASSERT_TRUE(writer.write(game));
        }
        ASSERT_TRUE(writer.close());
    }

    // A checkpoint of a freshly initialised network, and one whose output
    // weights are so large that the output sums overflow: its loss is not a
    // number. Only their networks are read (export, eval, --init), so the
    // optimiser's moments are left out.
    void write_checkpoints() {
        trainer::FloatNetwork net;
        net.initialise(1);
        trainer::OptimiserState none;
        for (trainer::FloatBuffer* moments :
             {&none.bucket_m, &none.bucket_v, &none.factor_m, &none.factor_v, &none.bias_m, &none.bias_v,
              &none.output_m, &none.output_v, &none.output_bias_m, &none.output_bias_v})
            moments->clear();
        none.factor_steps.clear(), none.bucket_steps.clear();
        ASSERT_TRUE(trainer::save_checkpoint(path("good.ckpt"), net, none, 0));
        for (size_t i = 0; i < net.output_weights.size(); ++i)
            net.output_weights[i] = (i / trainer::H) % 2 == 0 ? 3e38f : -3e38f;
        ASSERT_TRUE(trainer::save_checkpoint(path("diverged.ckpt"), net, none, 0));
    }

    void expect_failed(const std::string& program, const std::vector<FailingLine>& lines) {
        const std::string name = fs::path(program).filename().string();
        for (const FailingLine& line : lines) {
            const std::string where = name + command_text(line.arguments);
            if (line.conditions.memory && SANITIZED) {
                // The sanitizers reserve far more address space than any cap.
                std::printf("skipped under the sanitizers: %s\n", where.c_str());
                continue;
            }
            // The scratch folder is the temporary folder: what a program
            // leaves there is seen. Ten minutes is generous: a program only
            // runs that long when it hangs (trainer eval gives a silent
            // engine a minute).
            Conditions conditions = line.conditions;
            conditions.temporary_folder = folder.string();
            const ProgramOutcome o = run(program, line.arguments, conditions, 600);
            ASSERT_TRUE(o.exited) << where << ": ended by a signal or still running";
            EXPECT_EQ(o.status, 1) << where << "\n" << o.err;
            std::istringstream lines_of(o.err);
            int saying_why = 0, other_errors = 0;
            for (std::string text; std::getline(lines_of, text);) {
                if (text.find(line.expected) != std::string::npos)
                    ++saying_why;
                else if (text.find("error") != std::string::npos || text.find("cannot") != std::string::npos)
                    ++other_errors;
            }
            EXPECT_EQ(saying_why, 1) << where << ": wanted one line with '" << line.expected << "'\n"
                                     << o.err;
            EXPECT_EQ(other_errors, 0) << where << "\n" << o.err;
            EXPECT_EQ(o.out.find("wrote"), std::string::npos) << where << "\n" << o.out;
            EXPECT_EQ(o.err.find("wrote"), std::string::npos) << where << "\n" << o.err;
            expect_paths_as_they_were(where);
        }
    }

    void expect_paths_as_they_were(const std::string& where) {
        for (const auto& [link, device] :
             {std::pair<std::string, std::string>{"full", "/dev/full"}, {"null", "/dev/null"}}) {
            EXPECT_TRUE(fs::is_symlink(path(link))) << where << ": " << link << " is no longer a link";
            EXPECT_EQ(fs::read_symlink(path(link)), device) << where;
        }
        EXPECT_TRUE(fs::is_character_file("/dev/full") && fs::is_character_file("/dev/null")) << where;
        EXPECT_TRUE(fs::is_fifo(path("fifo"))) << where;
        for (const std::string kept : {"kept.qfg", "kept.txt", "kept.bin"})
            EXPECT_EQ(read_file(path(kept)), "old") << where << ": " << kept;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << where << ": left " << entry.path();
    }
};

TEST_F(FailedWork, Netbuild) {
    expect_failed(
        QUILLFEN_NETBUILD,
        {
            {{path("full")}, "netbuild: cannot write " + path("full") + ": No space left on device"},
            {{path("kept.bin")}, "cannot write " + path("kept.bin") + ": File too large", {"", 0, FULL_DISK}},
            // The block is written, what it says about it is lost.
            {{path("block.bin")},
             "netbuild: cannot write standard output: No space left on device",
             {"/dev/full"}},
        });
}

TEST_F(FailedWork, Datagen) {
    // Games long enough to pass 64 KiB, quickly: searches of depth 1, no adjudication.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> words = {"--games",         "300", "--depth",     "1",   "--nodes",     "0",
                                          "--balance-nodes", "0",   "--max-plies", "100", "--win-plies", "0",
                                          "--draw-plies",    "0"};
        words.insert(words.end(), extra.begin(), extra.end());
        return words;
    };
    const std::string full = path("full"), kept = path("kept.qfg");
    expect_failed(
        QUILLFEN_DATAGEN,
        {
            {with({"--workers", "1", "--out", full}), "cannot write " + full + ": No space left on device"},
            {with({"--workers", "2", "--out", full}), "cannot write " + full + ": No space left on device"},
            {with({"--workers", "1", "--out", kept}),
             "cannot write " + kept + ": File too large",
             {"", 0, FULL_DISK}},
            {with({"--workers", "2", "--out", kept}), ": File too large", {"", 0, FULL_DISK}},
            // The size of the table changes the games: a smaller one is no substitute.
            {with({"--workers", "1", "--hash", "2048", "--out", kept}),
             "--hash: the memory gave a table of",
             {"", SMALL_MEMORY}},
            {with({"--workers", "2", "--hash", "2048", "--out", kept}),
             "--hash: the memory gave a table of",
             {"", SMALL_MEMORY}},
        });
}

TEST_F(FailedWork, Datafile) {
    const std::string games = path("shuffle.qfg"), full = path("full");
    const std::string pgn = std::string(QUILLFEN_SOURCE_DIR) + "/tests/tools/fixtures/fastchess_selfplay.pgn";
    const std::string nothing = "no game could be imported from 1 file";
    expect_failed(
        QUILLFEN_DATAFILE,
        {
            {{"stats", games}, "cannot write standard output: No space left on device", {"/dev/full"}},
            {{"dump", games}, "cannot write standard output: No space left on device", {"/dev/full"}},
            {{"games", games}, "cannot write standard output: No space left on device", {"/dev/full"}},
            {{"dump", "--all", "-o", full, games}, "cannot write " + full + ": No space left on device"},
            {{"games", "-o", full, games}, "cannot write " + full + ": No space left on device"},
            {{"merge", "-o", full, games}, "cannot write " + full + ": No space left on device"},
            {{"dedup", "-o", full, games}, "cannot write " + full + ": No space left on device"},
            {{"import-pgn", "-o", full, pgn}, "cannot write " + full + ": No space left on device"},
            {{"dump", "--all", "-o", path("kept.txt"), games},
             "cannot write " + path("kept.txt") + ": File too large",
             {"", 0, FULL_DISK}},
            {{"games", "-o", path("kept.txt"), games},
             "cannot write " + path("kept.txt") + ": File too large",
             {"", 0, FULL_DISK}},
            {{"merge", "-o", path("kept.qfg"), games},
             "cannot write " + path("kept.qfg") + ": File too large",
             {"", 0, FULL_DISK}},
            // Files that hold no game of a match.
            {{"import-pgn", "-o", path("kept.qfg"), path("random.pgn")}, nothing},
            {{"import-pgn", "-o", path("kept.qfg"), path("empty.pgn")}, nothing},
            {{"import-pgn", "-o", path("kept.qfg"), games}, nothing},
        });
}

TEST_F(FailedWork, Trainer) {
    write_checkpoints();
    const std::string good = path("good.ckpt"), full = path("full"), run_folder = path("run");
    expect_failed(
        QUILLFEN_TRAINER,
        {
            {{"export", "--checkpoint", good, "--out", full},
             "cannot write " + full + ": No space left on device"},
            {{"export", "--checkpoint", good, "--out", path("kept.bin")},
             "cannot write " + path("kept.bin") + ": File too large",
             {"", 0, FULL_DISK}},
            {{"train", "--data", path("shuffle.qfg"), "--out", run_folder, "--epochs", "1"},
             "cannot write " + run_folder + "/checkpoint.bin: File too large",
             {"", 0, FULL_DISK}},
            {{"train", "--data", path("shuffle.qfg"), "--out", run_folder, "--init", path("diverged.ckpt")},
             "the training loss is nan at epoch 1, batch 1"},
            // Its standard output is line-buffered: each line fails on its
            // own, and the reason is no longer known at the end.
            {{"eval", "--net", good, "--fen", "startpos"},
             "error: cannot write standard output",
             {"/dev/full"}},
            // cat repeats the questions and never says "readyok": a minute
            // without an answer, then the engine is stopped.
            {{"eval", "--net", good, "--fen", "startpos", "--engine", "/bin/cat"},
             "--engine: /bin/cat gave no answer to position 1 within 60 s"},
        });
    // The runs wrote no network, neither at the end nor for an epoch.
    for (const auto& entry : fs::directory_iterator(run_folder))
        EXPECT_EQ(entry.path().extension(), ".txt") << entry.path();
}

// Outputs that are no regular file are written in place: the programs
// succeed and the device, and the link to it, are still there. A link to a
// regular file stays a link to the new content.
TEST_F(FailedWork, OutputsThatAreNoRegularFileAreWrittenInPlace) {
    write_checkpoints();
    fs::create_symlink("kept.bin", path("link_to_block"));
    const std::string null = path("null"), games = path("shuffle.qfg");
    const std::pair<std::string, std::vector<std::string>> lines[] = {
        {QUILLFEN_NETBUILD, {null}},
        {QUILLFEN_DATAGEN, {"--games", "2", "--nodes", "300", "--workers", "1", "--out", null}},
        {QUILLFEN_DATAGEN, {"--games", "2", "--nodes", "300", "--workers", "2", "--out", null}},
        {QUILLFEN_DATAFILE, {"merge", "-o", null, games}},
        {QUILLFEN_DATAFILE, {"dump", "-o", null, games}},
        {QUILLFEN_TRAINER, {"export", "--checkpoint", path("good.ckpt"), "--out", null}},
        {QUILLFEN_TRAINER, {"export", "--checkpoint", path("good.ckpt"), "--out", path("link_to_block")}},
    };
    for (const auto& [program, arguments] : lines) {
        const std::string where = fs::path(program).filename().string() + command_text(arguments);
        const ProgramOutcome o = run(program, arguments, {"", 0, 0, folder.string()}, 600);
        EXPECT_TRUE(o.exited && o.status == 0) << where << "\n" << o.err;
        EXPECT_TRUE(fs::is_symlink(null) && fs::read_symlink(null) == "/dev/null") << where;
        EXPECT_TRUE(fs::is_character_file("/dev/null")) << where;
    }
    EXPECT_TRUE(fs::is_symlink(path("link_to_block")));
    EXPECT_EQ(fs::file_size(path("kept.bin")), 15763472u);
    // Nothing left beside the outputs, nor in the temporary folder (the
    // workers' files of an output written in place go there).
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find(".tmp-") == std::string::npos && name.find("part") == std::string::npos &&
                    name.find("datagen-") == std::string::npos)
            << entry.path();
    }
}

}  // namespace
