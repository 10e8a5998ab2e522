// Every tool and benchmark, run as a user would run it, with command lines it
// must refuse: each answers with exit status 2 and one line on stderr that
// names the program and the argument (or file), and writes nothing on
// stdout, so no work has started. The faults are built so that each line has
// exactly one; the other arguments are valid.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/child_process.h"
#include "tools/datafile/game_format.h"

namespace {

namespace fs = std::filesystem;

// Runs the program with the arguments (no shell), stdin empty; killed if it
// is still running after a minute (a refusal takes no time at all).
ProgramOutcome run(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_program(words, "", 60);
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
        std::ofstream(path("junk.bin")) << "not a network, a checkpoint or a game\n";
        std::ofstream(path("empty.qfg"));  // not even the header of a game file
        fs::create_directories(folder / "folder_with_empty");
        std::ofstream(path("folder_with_empty/games.qfg"));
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

const std::string NO_FOLDER = "/no-such-folder-quillfen/x.bin";

TEST_F(BadCommandLine, Bench) {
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
            {with({"--out", NO_FOLDER}), "--out: cannot write " + NO_FOLDER},
            // A folder that takes no new files: found before any game is played.
            {with({"--out", "/proc/o.qfg"}), "--out: cannot write /proc/o.qfg"},
            {with({"--openings", ""}), "--openings: cannot read ''"},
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

}  // namespace
