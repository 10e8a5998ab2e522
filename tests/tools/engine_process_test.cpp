// trainer eval --engine: the engine binary started without a shell, each
// answer paired with its question, and an engine that cannot start, ends
// early or never answers reported as a failure.
#include "tools/trainer/engine_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/position.h"
#include "nnue/evaluate.h"
#include "tests/test_helpers.h"

using namespace trainer;

namespace {

namespace fs = std::filesystem;

// A scratch folder whose name has a space, which a shell would split.
class EngineProcess : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("quillfen engine test " + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string script(const std::string& name, const std::string& text) {
        const std::string path = (folder / name).string();
        std::ofstream(path) << text;
        chmod(path.c_str(), 0755);
        return path;
    }

    fs::path folder;
};

// The engine's "eval": the embedded network's evaluation from white's view.
int white_eval(const std::string& fen) {
    test_helpers::set_position(fen);
    return position.side_to_move == white ? evaluate(position, accumulators)
                                          : -evaluate(position, accumulators);
}

TEST_F(EngineProcess, EachAnswerBelongsToItsQuestion) {
    const std::string engine = (folder / "quill fen").string();
    fs::create_symlink(QUILLFEN_BINARY, engine);
    struct Row {
        std::string fen;
        bool answered;
    };
    const std::vector<Row> rows = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", true},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", false},  // no black king: the engine refuses it
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", false},  // the side not to move in check
        {"startpos", true},  // the board the engine is reset to between questions
        {"startpos\ngo infinite", false},  // two commands: not sent
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", true},
    };
    std::vector<std::string> fens;
    for (const Row& r : rows) fens.push_back(r.fen);
    std::vector<EngineAnswer> answers;
    std::string error;
    ASSERT_TRUE(engine_evaluations(engine, fens, answers, error)) << error;
    ASSERT_EQ(answers.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(answers[i].answered, rows[i].answered) << rows[i].fen;
        if (rows[i].answered) {
            EXPECT_EQ(answers[i].white_eval, white_eval(rows[i].fen)) << rows[i].fen;
        }
    }
}

// The answers of a script engine to one position (it reads the five lines
// of the question first).
const char* const ONE_ANSWER =
    "for i in 1 2 3 4 5; do read line; done\n"
    "echo 'FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'\n"
    "echo 'NNUE evaluation: 7 (white side)'\necho readyok\n";

// The engines that hang are given 2 seconds per answer instead of the
// minute of trainer eval: they never answer, however long they get.
constexpr std::chrono::milliseconds SHORT_LIMIT{2000};

TEST_F(EngineProcess, AnEngineThatFailsIsAnError) {
    struct Row {
        std::string engine;
        std::string error;
    };
    const Row rows[] = {
        // Repeats the questions and never says "readyok".
        {"/bin/cat", "/bin/cat gave no answer to position 1 within 2 s"},
        {script("hangs later", std::string("#!/bin/sh\n") + ONE_ANSWER + "exec sleep 1000\n"),
         "gave no answer to position 2 within 2 s"},
        {script("ends at once", "#!/bin/sh\nexit 0\n"), "ended before answering position 1"},
        // Answers the first position, then ends.
        {script("ends later",
                "#!/bin/sh\nfor i in 1 2 3 4 5; do read line; done\n"
                "echo 'FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'\n"
                "echo 'NNUE evaluation: 7 (white side)'\necho readyok\n"),
         "ended before answering position 2"},
        {script("not a program", "plain text\n"), "cannot start"},
        {(folder / "missing").string(), "cannot start"},
    };
    for (const Row& r : rows) {
        std::vector<EngineAnswer> answers;
        std::string error;
        EXPECT_FALSE(engine_evaluations(r.engine, {"startpos", "startpos"}, answers, error, SHORT_LIMIT))
            << r.engine;
        EXPECT_NE(error.find(r.error), std::string::npos) << r.engine << ": " << error;
    }
    // An engine that answers everything but does not end at "quit" is
    // stopped once it has had the time of an answer to end.
    const std::string stubborn =
        script("stays", std::string("#!/bin/sh\n") + ONE_ANSWER + ONE_ANSWER + "exec sleep 1000\n");
    std::vector<EngineAnswer> answers;
    std::string error;
    EXPECT_TRUE(engine_evaluations(stubborn, {"startpos", "startpos"}, answers, error, SHORT_LIMIT)) << error;
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[1].answered && answers[1].white_eval == 7);
}

}  // namespace
