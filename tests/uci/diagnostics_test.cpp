// "go perft", "eval", "d" and "bench" as a developer sees them.
#include "uci/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "core/position.h"
#include "nnue/evaluate.h"
#include "tests/test_helpers.h"
#include "tests/uci/uci_dialogue.h"
#include "uci/position_command.h"
#include "uci/startup.h"

namespace {

TEST(PerftReport, StartPositionDepthTwo) {
    EngineProcess engine;
    skip_banner(engine);
    const std::vector<std::string> lines = converse(engine, {"go perft 2"});
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines.front(), "a2a4: 20");
    EXPECT_EQ(lines[19], "g1h3: 20");
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(is_move_text(lines[i].substr(0, 4)) && lines[i].substr(4) == ": 20") << lines[i];
    EXPECT_EQ(lines[20], "");
    EXPECT_EQ(lines[21], "Nodes searched: 400");
    const std::string time = lines[22], speed = lines[23];
    EXPECT_TRUE(time.rfind("Time taken: ", 0) == 0 && time.size() > 14 &&
                time.substr(time.size() - 2) == "ms" && is_number(time.substr(12, time.size() - 14)))
        << time;
    // A number with exactly two decimals (or "inf" on a clock too coarse to
    // see the run).
    const std::string average = "Average: ", tail = " nodes per second.";
    ASSERT_TRUE(speed.rfind(average, 0) == 0 && speed.size() > average.size() + tail.size() &&
                speed.substr(speed.size() - tail.size()) == tail)
        << speed;
    const std::string number = speed.substr(average.size(), speed.size() - average.size() - tail.size());
    const size_t point = number.find('.');
    EXPECT_TRUE(number == "inf" ||
                (point != std::string::npos && point + 3 == number.size() &&
                 is_number(number.substr(0, point)) && is_number(number.substr(point + 1))))
        << speed;
    EXPECT_EQ(lines[24], "");
}

TEST(PerftReport, TotalsSideToMoveAndNoOutputCases) {
    EngineProcess engine;
    skip_banner(engine);
    struct Case {
        std::vector<std::string> commands;
        std::string total;  // empty: no report at all
        size_t move_lines;
    };
    const Case cases[] = {
        {{"position startpos", "go perft 1"}, "Nodes searched: 20", 20},
        {{"go perft 3"}, "Nodes searched: 8902", 20},
        {{"go perft 4"}, "Nodes searched: 197281", 20},
        // Black's moves after 1. e4; the perft word wins over every other.
        {{"position startpos moves e2e4", "go depth 9 perft 1 movetime 5"}, "Nodes searched: 20", 20},
        // Kiwipete: castling, en passant, promotions at depth 3.
        {{"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go perft 3"},
         "Nodes searched: 97862",
         48},
        // Checkmated: no moves, total 0.
        {{"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "go perft 2"}, "Nodes searched: 0", 0},
        {{"go perft 0"}, "", 0},
        {{"go perft -1"}, "", 0},
        {{"go perft"}, "", 0},
        {{"go perft x"}, "", 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = converse(engine, c.commands);
        if (c.total.empty()) {
            EXPECT_TRUE(lines.empty()) << c.commands.back();
            continue;
        }
        ASSERT_EQ(lines.size(), c.move_lines + 5) << c.commands.back();
        EXPECT_EQ(lines[c.move_lines + 1], c.total) << c.commands.back();
    }
    // The report leaves the position as it found it.
    EXPECT_EQ(fen_after(engine, {"position startpos moves e2e4", "go perft 3"}),
              "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
}

TEST(EvalCommand, PositiveAlwaysFavoursWhite) {
    EngineProcess engine;
    skip_banner(engine);
    const std::string prefix = "NNUE evaluation: ", suffix = " (white side)";
    auto eval_of = [&](const std::string& fen) {
        const std::vector<std::string> lines = converse(engine, {"position fen " + fen, "eval"});
        const std::string line = lines.size() == 1 ? lines[0] : "";
        const size_t end = line.size() - std::min(line.size(), suffix.size());
        if (line.rfind(prefix, 0) != 0 || line.substr(end) != suffix ||
            !is_number(line.substr(prefix.size(), end - prefix.size()), true)) {
            ADD_FAILURE() << "unexpected eval reply for " << fen << ": " << line;
            return 0;
        }
        return std::stoi(line.substr(prefix.size()));
    };
    // White a queen up, whoever is to move; then black a queen up.
    EXPECT_GT(eval_of("4k3/8/8/8/8/8/8/3QK3 w - - 0 1"), 200);
    EXPECT_GT(eval_of("4k3/8/8/8/8/8/8/3QK3 b - - 0 1"), 200);
    EXPECT_LT(eval_of("3qk3/8/8/8/8/8/8/4K3 w - - 0 1"), -200);
    EXPECT_LT(eval_of("3qk3/8/8/8/8/8/8/4K3 b - - 0 1"), -200);
}

TEST(EvalCommand, PrintsTheNetworkScoreFromWhitesSide) {
    for (const char* fen : {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                            "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 3"}) {
        handle_position(std::string("fen ") + fen);
        const int score = int16_t(evaluate(engine_state().position, engine_state().accumulators));
        const int white_view = engine_state().position.side_to_move == white ? score : -score;
        testing::internal::CaptureStdout();
        print_eval();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "NNUE evaluation: " + std::to_string(white_view) + " (white side)\n");
    }
}

// The output of the `bench` program at a depth.
std::vector<std::string> bench_program_lines(int depth) {
    return lines_of(run_program({QUILLFEN_BENCH_BINARY, std::to_string(depth)}).out);
}

// A benchmark's output without what depends on the clock: the speed and
// time lines go, the last line keeps its node count. The last line must read
// "<nodes> nodes <nps> nps" in plain digits.
std::vector<std::string> without_timing(std::vector<std::string> lines) {
    std::string nodes, nps;
    if (!lines.empty()) std::istringstream(lines.back()) >> nodes >> nps >> nps;
    if (lines.empty() || !is_number(nodes) || !is_number(nps) ||
        lines.back() != nodes + " nodes " + nps + " nps") {
        lines.push_back("<no last line '<nodes> nodes <nps> nps'>");
        return lines;
    }
    lines.back() = nodes + " nodes";
    std::erase_if(lines, [](const std::string& line) {
        return line.starts_with("Nodes/second: ") || line.starts_with("Time: ");
    });
    return lines;
}

TEST(BenchCommand, RunsTheBenchProgramsSearches) {
    // "bench 6" as a program argument, and "bench 5" through the input of an
    // engine whose table and position differ from the benchmark's: the same
    // positions, nodes, scores and moves as the program, which also ends with
    // the nodes line. (The test openbench_build compares the two at the
    // default depth.)
    struct Case {
        std::vector<std::string> arguments, commands;
        int depth;
    };
    const Case cases[] = {
        {{"bench 6"}, {}, 6},
        {{}, {"setoption name Hash value 1", "position startpos moves e2e4 e7e5", "bench 5"}, 5},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> expected = without_timing(bench_program_lines(c.depth));
        ASSERT_GE(expected.size(), 30u);
        ASSERT_EQ(expected[expected.size() - 2].rfind("Total nodes: ", 0), 0u)
            << expected[expected.size() - 2];
        EXPECT_EQ(expected.back(), expected[expected.size() - 2].substr(13) + " nodes");

        EngineProcess engine(c.arguments);
        skip_banner(engine);
        std::vector<std::string> lines;
        if (c.arguments.empty()) {
            lines = converse(engine, c.commands, 300);
        } else {
            EXPECT_EQ(engine.wait_exit(300), 0);
            for (std::string line; engine.read_line(line, 1);) lines.push_back(line);
        }
        EXPECT_EQ(without_timing(lines), expected) << "depth " << c.depth;
    }
}

TEST(BenchCommand, LeavesANewGameWithTheTableSizeSetBefore) {
    // After "bench" the engine searches as a fresh one with the same "Hash"
    // setting: the 16 MiB table of the benchmark is gone (the node count of
    // this search differs between 1 and 16 MiB) and so are its histories.
    // The nodes of the last iteration of a search of a game position.
    const auto game_nodes = [](EngineProcess& engine) {
        engine.send_line("position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5");
        engine.send_line("go depth 11");
        InfoLine info;
        for (const std::string& line : engine.read_until("bestmove", 120)) parse_info_line(line, info);
        return info.nodes;
    };
    EngineProcess fresh;
    skip_banner(fresh);
    converse(fresh, {"setoption name Hash value 1"});
    const uint64_t expected = game_nodes(fresh);
    ASSERT_GT(expected, 0u);

    EngineProcess engine;
    skip_banner(engine);
    converse(engine, {"setoption name Hash value 1", "position startpos moves d2d4", "bench 5"});
    EXPECT_EQ(fen_after(engine, {}), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(game_nodes(engine), expected);
}

TEST(BenchCommand, DepthOutsideItsRangeIsDropped) {
    EngineProcess engine;
    skip_banner(engine);
    for (const char* line : {"bench 0", "bench 127", "bench -3", "bench x", "bench 5x", "bench 4.5"})
        EXPECT_TRUE(converse(engine, {line}).empty()) << line;
}

}  // namespace
