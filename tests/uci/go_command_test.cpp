// Reading the "go" line, and the search thread's life as a GUI sees it:
// "info" and "bestmove" output, "stop", "quit" and the lines dropped while a
// search runs.
#include "uci/go_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>

#include "tests/uci/uci_dialogue.h"

namespace {

GoParameters values(int32_t depth, int32_t movetime, int32_t wtime, int32_t btime, int32_t winc, int32_t binc,
                    int32_t movestogo) {
    GoParameters go;
    go.depth = depth;
    go.movetime = movetime;
    go.wtime = wtime;
    go.btime = btime;
    go.winc = winc;
    go.binc = binc;
    go.movestogo = movestogo;
    return go;
}

// A clock word came (whatever its value).
GoParameters on_clock(GoParameters go) {
    go.clock = true;
    return go;
}

GoParameters with_nodes(GoParameters go, int64_t nodes) {
    go.nodes = nodes;
    return go;
}

GoParameters pondering(GoParameters go) {
    go.ponder = true;
    return go;
}

GoParameters with_moves(GoParameters go, std::vector<std::string> moves) {
    go.searchmoves = std::move(moves);
    return go;
}

GoParameters with_marks(GoParameters go, bool infinite, bool perft, int32_t perft_depth = 0) {
    go.infinite = infinite;
    go.perft = perft;
    go.perft_depth = perft_depth;
    return go;
}

TEST(GoParser, ReadsWordsAndValues) {
    const int32_t max = INT32_MAX, min = INT32_MIN;
    const std::pair<std::string, GoParameters> cases[] = {
        {"go", values(0, 0, 0, 0, 0, 0, 0)},
        {"go depth 5", values(5, 0, 0, 0, 0, 0, 0)},
        {"go wtime 60000 btime 59000 winc 1000 binc 1000",
         on_clock(values(0, 0, 60000, 59000, 1000, 1000, 0))},
        {"go movetime 2500", values(0, 2500, 0, 0, 0, 0, 0)},
        {"go wtime 1 btime 2 winc 3 binc 4 movestogo 5 movetime 6 depth 7",
         on_clock(values(7, 6, 1, 2, 3, 4, 5))},
        // A clock word at 0 or below still counts as given; increments and
        // moves to go alone are no clock.
        {"go wtime 0 btime 0 winc 100 binc 100", on_clock(values(0, 0, 0, 0, 100, 100, 0))},
        {"go wtime -5", on_clock(values(0, 0, -5, 0, 0, 0, 0))},
        {"go btime 0", on_clock(values(0, 0, 0, 0, 0, 0, 0))},
        {"go winc 100 binc 100 movestogo 5", values(0, 0, 0, 0, 100, 100, 5)},
        // Any white space separates words.
        {"go\tdepth\t\t4  movetime 9", values(4, 9, 0, 0, 0, 0, 0)},
        {"go infinite depth 3", with_marks(values(3, 0, 0, 0, 0, 0, 0), true, false)},
        {"go depth 3 infinite", with_marks(values(3, 0, 0, 0, 0, 0, 0), true, false)},
        {"go perft 3 depth 9", with_marks(values(9, 0, 0, 0, 0, 0, 0), false, true, 3)},
        // Unknown words and stray numbers are passed over.
        {"go mate 3 ponder", pondering(values(0, 0, 0, 0, 0, 0, 0))},
        {"go ponder wtime 100", pondering(on_clock(values(0, 0, 100, 0, 0, 0, 0)))},
        {"go 17 searchmoves e2e4 nodes 5 mate 2 btime 8",
         on_clock(with_nodes(with_moves(values(0, 0, 0, 8, 0, 0, 0), {"e2e4"}), 5))},
        // "searchmoves" takes every word up to the next word of the line,
        // moves or not: the search drops those that name no legal move.
        {"go searchmoves e2e4 d2d4 depth 3", with_moves(values(3, 0, 0, 0, 0, 0, 0), {"e2e4", "d2d4"})},
        {"go depth 3 searchmoves e2e9 xyz 7 a2a3",
         with_moves(values(3, 0, 0, 0, 0, 0, 0), {"e2e9", "xyz", "7", "a2a3"})},
        {"go searchmoves infinite", with_marks(values(0, 0, 0, 0, 0, 0, 0), true, false)},
        // The node budget: 64 bits, any sign (0 or less means none).
        {"go nodes 25000", with_nodes(values(0, 0, 0, 0, 0, 0, 0), 25000)},
        {"go wtime 9000 nodes 99999999999 depth 4",
         on_clock(with_nodes(values(4, 0, 9000, 0, 0, 0, 0), 99999999999))},
        {"go nodes -3 nodes 7", with_nodes(values(0, 0, 0, 0, 0, 0, 0), 7)},
        {"go nodes 99999999999999999999 depth 4", with_nodes(values(0, 0, 0, 0, 0, 0, 0), INT64_MAX)},
        {"go nodes many depth 4", values(0, 0, 0, 0, 0, 0, 0)},
        // The last of a repeated word wins.
        {"go depth 3 depth 8", values(8, 0, 0, 0, 0, 0, 0)},
        {"go depth -4 movetime +12", values(-4, 12, 0, 0, 0, 0, 0)},
        // A value that is no number is 0 and ends the reading.
        {"go depth x wtime 100", values(0, 0, 0, 0, 0, 0, 0)},
        {"go wtime 100 depth", on_clock(values(0, 0, 100, 0, 0, 0, 0))},
        {"go depth 5 wtime - btime 7", on_clock(values(5, 0, 0, 0, 0, 0, 0))},
        {"go perft", with_marks(values(0, 0, 0, 0, 0, 0, 0), false, true, 0)},
        // Beyond 32 bits: the nearest limit, and the reading ends.
        {"go wtime 99999999999 btime 5", on_clock(values(0, 0, max, 0, 0, 0, 0))},
        {"go winc -99999999999 binc 5", values(0, 0, 0, 0, min, 0, 0)},
        {"go movetime 2147483647", values(0, max, 0, 0, 0, 0, 0)},
    };
    for (const auto& [line, expected] : cases) {
        const GoParameters got = parse_go_line(line);
        EXPECT_TRUE(got == expected) << line << " -> depth " << got.depth << " movetime " << got.movetime
                                     << " wtime " << got.wtime << " btime " << got.btime << " winc "
                                     << got.winc << " binc " << got.binc << " movestogo " << got.movestogo
                                     << " perft " << got.perft << "/" << got.perft_depth << " infinite "
                                     << got.infinite << " nodes " << got.nodes << " clock " << got.clock
                                     << " searchmoves " << got.searchmoves.size() << " ponder " << got.ponder;
    }
}

std::set<std::string> legal_moves(EngineProcess& engine) {
    std::set<std::string> moves;
    for (const std::string& line : converse(engine, {"go perft 1"}))
        if (line.size() > 4 && line.find(": 1") != std::string::npos)
            moves.insert(line.substr(0, line.find(':')));
    return moves;
}

std::vector<std::string> lines_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

TEST(GoCommand, DepthFivePrintsFiveIterationsThenALegalMove) {
    EngineProcess engine;
    skip_banner(engine);
    for (const char* moves : {"", " moves e2e4 c7c5 g1f3"}) {
        engine.send_line(std::string("position startpos") + moves);
        const std::set<std::string> legal_here = legal_moves(engine);
        engine.send_line("go depth 5");
        const std::vector<std::string> lines = engine.read_until("bestmove");
        ASSERT_EQ(lines.size(), 6u) << lines.back();
        for (int i = 0; i < 5; ++i) {
            InfoLine info;
            ASSERT_TRUE(parse_info_line(lines[i], info)) << lines[i];
            EXPECT_EQ(info.depth, i + 1);
            EXPECT_FALSE(info.pv.empty()) << lines[i];
        }
        ASSERT_EQ(lines[5].rfind("bestmove ", 0), 0u);
        const std::string best = bestmove_of(lines[5]);
        EXPECT_EQ(legal_here.count(best), 1u) << lines[5];
        // The move played is the first move of the last reported line.
        EXPECT_EQ(lines[4].find(" pv " + best + " "), lines[4].find(" pv ")) << lines[4];
    }
}

TEST(GoCommand, NodeCountsMatchTheBenchmark) {
    // "go" and the benchmark run the same search loop: after the same resets
    // (a 16 MiB table, "ucinewgame") "go depth N" must count exactly the
    // nodes that "bench N" reports for every one of its positions.
    constexpr int DEPTH = 7;
    const ProgramOutcome bench = run_program({QUILLFEN_BENCH_BINARY, std::to_string(DEPTH)});
    ASSERT_TRUE(bench.exited && bench.status == 0) << bench.err;
    std::vector<std::pair<std::string, uint64_t>> rows;  // position, nodes
    for (const std::string& text : lines_of(bench.out)) {
        // " 1/38 nodes     12345 score     20 best e2e4  <fen>"
        std::istringstream words(text);
        std::string index, label, score_label, best_label, best, fen, word;
        uint64_t nodes;
        int score;
        if (!(words >> index >> label >> nodes >> score_label >> score >> best_label >> best) ||
            label != "nodes")
            continue;
        while (words >> word) fen += (fen.empty() ? "" : " ") + word;
        rows.emplace_back(fen, nodes);
    }
    ASSERT_GE(rows.size(), 30u);

    EngineProcess engine;
    skip_banner(engine);
    engine.send_line("setoption name Hash value 16");
    for (const auto& [fen, nodes] : rows) {
        engine.send_line("ucinewgame");
        engine.send_line(fen == "startpos" ? "position startpos" : "position fen " + fen);
        engine.send_line("go depth " + std::to_string(DEPTH));
        const std::vector<std::string> lines = engine.read_until("bestmove");
        InfoLine last;
        ASSERT_GE(lines.size(), 2u) << fen;
        ASSERT_TRUE(parse_info_line(lines[lines.size() - 2], last)) << lines[lines.size() - 2];
        EXPECT_EQ(last.depth, DEPTH) << fen;
        EXPECT_EQ(last.nodes, nodes) << fen;
    }
}

TEST(GoCommand, DepthLimitCountsOverClocksButNotOverMovetime) {
    EngineProcess engine;
    skip_banner(engine);
    engine.send_line("go depth 2 wtime 100000 btime 100000");
    std::vector<std::string> lines = engine.read_until("bestmove");
    EXPECT_EQ(lines.size(), 3u);
    // With movetime the depth is ignored: more than two iterations in 300 ms.
    engine.send_line("go movetime 300 depth 2");
    lines = engine.read_until("bestmove");
    EXPECT_GT(lines_starting(lines, "info depth").size(), 2u);
}

TEST(GoCommand, NodeBudgetEndsTheSearchWithoutStop) {
    EngineProcess engine;
    skip_banner(engine);
    struct Case {
        std::string go;
        uint64_t most_nodes;  // the last reported iteration counted at most this many
        int least_depth;  // and reached at least this depth
    };
    const Case cases[] = {
        {"go nodes 20000", 20000, 1},
        // Whichever limit comes first: the budget before a long move time,
        {"go nodes 3000 movetime 600000", 3000, 1},
        // the depth before a large budget.
        {"go depth 3 nodes 100000000", 100000000, 3},
        // 0 or less: no budget.
        {"go nodes 0 depth 8", UINT64_MAX, 8},
        {"go nodes -5 depth 8", UINT64_MAX, 8},
        // A "go" without the word after one with it has no budget.
        {"go depth 8", UINT64_MAX, 8},
    };
    for (const Case& c : cases) {
        engine.send_line("go nodes 500");
        ASSERT_EQ(engine.read_until("bestmove", 60).back().rfind("bestmove ", 0), 0u);
        engine.send_line(c.go);
        // No "stop" is sent: the search must end on its own.
        const std::vector<std::string> lines = engine.read_until("bestmove", 60);
        ASSERT_EQ(lines.back().rfind("bestmove ", 0), 0u) << c.go;
        EXPECT_NE(lines.back(), "bestmove 0000") << c.go;
        ASSERT_GE(lines.size(), 2u) << c.go;
        InfoLine last;
        ASSERT_TRUE(parse_info_line(lines[lines.size() - 2], last))
            << c.go << ": " << lines[lines.size() - 2];
        EXPECT_LE(last.nodes, c.most_nodes) << c.go;
        EXPECT_GE(last.depth, c.least_depth) << c.go;
    }
}

// With helper threads the protocol is that of one thread: one "info" line
// per completed iteration of the main search thread, depths in order, nodes
// counted over every thread, and one legal "bestmove", the first move of
// the last line.
TEST(GoCommand, HelperThreadsKeepTheProtocolOfOneThread) {
    EngineProcess engine;
    skip_banner(engine);
    engine.send_line("setoption name Threads value 4");
    for (const char* moves : {"", " moves e2e4 c7c5 g1f3"}) {
        engine.send_line(std::string("position startpos") + moves);
        const std::set<std::string> legal_here = legal_moves(engine);
        engine.send_line("go depth 9");
        const std::vector<std::string> lines = engine.read_until("bestmove", 60);
        ASSERT_EQ(lines.size(), 10u) << lines.back();
        uint64_t previous_nodes = 0;
        for (int i = 0; i < 9; ++i) {
            InfoLine info;
            ASSERT_TRUE(parse_info_line(lines[i], info)) << lines[i];
            EXPECT_EQ(info.depth, i + 1);
            EXPECT_FALSE(info.pv.empty()) << lines[i];
            EXPECT_GE(info.nodes, previous_nodes) << lines[i];
            previous_nodes = info.nodes;
        }
        const std::string best = bestmove_of(lines[9]);
        EXPECT_EQ(legal_here.count(best), 1u) << lines[9];
        EXPECT_EQ(lines[8].find(" pv " + best + " "), lines[8].find(" pv ")) << lines[8];
    }
}

// "go nodes N" counts the nodes of every thread: the search ends near N
// whatever the number of threads, without a "stop".
TEST(GoCommand, NodeBudgetCountsEveryThread) {
    EngineProcess engine;
    skip_banner(engine);
    // Each thread may pass the budget by the quiescence tree under way, and
    // the main thread looks at the others' counts only every so often; the
    // slack is far below what a budget per thread (four times N) would give.
    constexpr uint64_t BUDGET = 200000, SLACK = 60000;
    for (const char* threads : {"1", "4"}) {
        engine.send_line(std::string("setoption name Threads value ") + threads);
        engine.send_line("ucinewgame");
        engine.send_line("position startpos");
        engine.send_line("go nodes " + std::to_string(BUDGET));
        const std::vector<std::string> lines = engine.read_until("bestmove", 60);
        ASSERT_EQ(lines.back().rfind("bestmove ", 0), 0u) << threads;
        ASSERT_GE(lines.size(), 2u);
        InfoLine last;
        ASSERT_TRUE(parse_info_line(lines[lines.size() - 2], last)) << lines[lines.size() - 2];
        EXPECT_LE(last.nodes, BUDGET + SLACK) << threads;
        // The search itself went on until the budget (its last, unfinished
        // iteration is not reported): nothing stopped it early.
        EXPECT_GE(last.depth, 5) << threads;
    }
}

TEST(GoCommand, InfiniteSearchIgnoresEverythingButStopAndIsready) {
    EngineProcess engine;
    skip_banner(engine);
    engine.send_line("go infinite");
    engine.send_line("isready");
    engine.send_line("go depth 1");
    engine.send_line("position startpos moves e2e4");
    engine.send_line("d");
    engine.send_line("uci");
    engine.send_line("isready");
    // Both "isready" are answered at once, and the search goes on.
    std::vector<std::string> answered = engine.read_until("readyok");
    ASSERT_EQ(answered.back(), "readyok");
    answered = engine.read_until("readyok");
    ASSERT_EQ(answered.back(), "readyok");
    std::string output = engine.drain(0.5);
    for (const std::string& line : answered) output += line + "\n";
    EXPECT_EQ(output.find("uciok"), std::string::npos);
    EXPECT_EQ(output.find("bestmove"), std::string::npos);
    EXPECT_EQ(output.find("FEN"), std::string::npos);

    // "stop" then "isready" at once: the answer follows the "bestmove".
    engine.send_line("stop");
    engine.send_line("isready");
    std::vector<std::string> lines = engine.read_until("readyok");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines_starting(lines, "bestmove").size(), 1u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("bestmove ", 0), 0u);
    EXPECT_EQ(lines_starting(lines, "FEN").size(), 0u);
    // The position command sent during the search had no effect.
    EXPECT_EQ(fen_after(engine, {}), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(engine.drain(0.3), "") << "a stop when no search runs is dropped";
}

TEST(GoCommand, InfiniteSearchAnswersOnlyStop) {
    // An analysis prints its move after "stop" and never before: not when
    // its iterations end on their own (a mate in one, found at once, with
    // all 127 depths done within moments; a mated root is in
    // MateAndStalemateReports) and not at the limits that other words on the
    // line would set.
    const std::string MATE_IN_ONE = "position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
    struct Case {
        std::string position, go;
        bool runs_out;  // every depth is searched before the "stop"
        std::string best;  // empty: any move
    };
    const Case cases[] = {
        {MATE_IN_ONE, "go infinite", true, "bestmove a1a8"},

        {MATE_IN_ONE, "go depth 2 infinite", true, "bestmove a1a8"},
        {"position startpos", "go wtime 1000 btime 1000 infinite", false, ""},
        {"position startpos", "go infinite winc 50 binc 50 wtime 200 btime 200", false, ""},
        {"position startpos", "go movetime 100 infinite", false, ""},
        {"position startpos", "go infinite nodes 1000", false, ""},
    };
    EngineProcess engine;
    skip_banner(engine);
    for (const Case& c : cases) {
        engine.send_line(c.position);
        engine.send_line(c.go);
        if (c.runs_out) {
            const std::vector<std::string> lines = engine.read_until("info depth 127 ", 60);
            ASSERT_EQ(lines.back().rfind("info depth 127 ", 0), 0u) << c.go << ": " << lines.back();
            EXPECT_TRUE(lines_starting(lines, "bestmove").empty()) << c.go;
        }
        // Waiting, it still drops every line but "stop", "isready" and
        // "quit", and answers "isready" at once.
        engine.send_line("uci");
        engine.send_line("isready");
        const std::vector<std::string> answered = engine.read_until("readyok", 60);
        EXPECT_EQ(answered.back(), "readyok") << c.go;
        std::string waiting = engine.drain(0.7);
        for (const std::string& line : answered) waiting += line + "\n";
        EXPECT_EQ(waiting.find("bestmove"), std::string::npos) << c.position << " " << c.go << ":\n"
                                                               << waiting;
        EXPECT_EQ(waiting.find("uciok"), std::string::npos) << c.go;

        engine.send_line("stop");
        engine.send_line("isready");
        const std::vector<std::string> lines = engine.read_until("readyok");
        ASSERT_GE(lines.size(), 2u) << c.go;
        EXPECT_EQ(lines_starting(lines, "bestmove").size(), 1u) << c.go;
        const std::string& best = lines[lines.size() - 2];
        EXPECT_EQ(best.rfind("bestmove ", 0), 0u) << c.go << ": " << best;
        if (!c.best.empty()) {
            EXPECT_EQ(best, c.best) << c.go;
        }
    }

    // "quit" ends a finished analysis as it ends a running one, with its move.
    engine.send_line(MATE_IN_ONE);
    engine.send_line("go infinite");
    ASSERT_EQ(engine.read_until("info depth 127 ", 60).back().rfind("info depth 127 ", 0), 0u);
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(20), 0);
    EXPECT_NE(engine.drain(0.5).find("bestmove a1a8"), std::string::npos);
}

TEST(GoCommand, StopRightAfterGoAlwaysEndsThatSearch) {
    EngineProcess engine;
    skip_banner(engine);
    constexpr int ROUNDS = 200;
    std::string burst;
    for (int i = 0; i < ROUNDS; ++i) {
        // A second "go" before the "stop" must not start a second search.
        burst += i % 3 == 0 ? "go infinite\ngo infinite\nstop\n" : "go infinite\nstop\n";
    }
    engine.send(burst);
    const std::vector<std::string> lines = converse(engine, {}, 120);
    const std::vector<std::string> moves = lines_starting(lines, "bestmove");
    EXPECT_EQ(moves.size(), size_t(ROUNDS));
    for (const std::string& line : moves) EXPECT_NE(line, "bestmove 0000");
}

TEST(GoCommand, SearchesFollowOneAnother) {
    EngineProcess engine;
    skip_banner(engine);
    for (int i = 0; i < 3; ++i) {
        engine.send_line("go depth 1");
        const std::vector<std::string> lines = engine.read_until("bestmove");
        EXPECT_EQ(lines.size(), 2u) << lines.back();
    }
}

TEST(GoCommand, QuitDuringSearchEndsTheProcessAtOnce) {
    EngineProcess engine;
    skip_banner(engine);
    engine.send_line("go infinite");
    std::string line;
    ASSERT_TRUE(engine.read_line(line));  // the search is under way
    const auto start = std::chrono::steady_clock::now();
    engine.send_line("quit");
    EXPECT_EQ(engine.wait_exit(20), 0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10);
    // The interrupted search still reports its move.
    EXPECT_NE(engine.drain(0.5).find("bestmove "), std::string::npos);
}

TEST(GoCommand, EndOfInputDuringSearchEndsTheProcess) {
    EngineProcess engine;
    skip_banner(engine);
    engine.send_line("go infinite");
    engine.close_input();
    EXPECT_EQ(engine.wait_exit(20), 0);
}

TEST(GoCommand, MovetimeEndsTheSearchOnTime) {
    EngineProcess engine;
    skip_banner(engine);
    converse(engine, {});
    const auto start = std::chrono::steady_clock::now();
    engine.send_line("go movetime 500");
    const std::vector<std::string> lines = engine.read_until("bestmove");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
    EXPECT_GT(seconds, 0.45);
    EXPECT_LT(seconds, 5.0);
}

TEST(GoCommand, ShortClockIsAnsweredInTime) {
    EngineProcess engine;
    skip_banner(engine);
    converse(engine, {"position startpos moves e2e4"});
    const auto start = std::chrono::steady_clock::now();
    engine.send_line("go wtime 100000 btime 40 winc 0 binc 1000");
    const std::vector<std::string> lines = engine.read_until("bestmove");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
    EXPECT_LT(seconds, 1.0);  // the budget is 10 ms; loose for a busy machine
}

// The deepest "info depth" of the lines (0: none) and the move of their
// "bestmove" line ("": none).
std::pair<int, std::string> deepest_and_best(const std::vector<std::string>& lines) {
    int deepest = 0;
    std::string best;
    for (const std::string& line : lines) {
        InfoLine info;
        if (parse_info_line(line, info)) deepest = std::max(deepest, info.depth);
        if (line.rfind("bestmove ", 0) == 0) best = bestmove_of(line);
    }
    return {deepest, best};
}

// A clock word, whatever its value, makes a timed search; with no time left
// (nothing beyond the move overhead, or only the other side's clock given)
// it searches one iteration (none when even that is cut short by the
// timer's guard on a slow machine: then the first legal move) and answers
// without waiting for "stop", and given as a program argument the program
// then exits.
TEST(GoCommand, NoTimeLeftMovesAtOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"position startpos", "go wtime 0 btime 0 winc 100 binc 100"},
        {"position startpos moves e2e4", "go wtime 0 btime 0 winc 100 binc 100"},
        {"position startpos", "go wtime -5"},
        // Black to move, and no clock of its own.
        {"position startpos moves e2e4", "go wtime -5"},
        {"position startpos moves e2e4", "go wtime 60000 btime 0"},
        {"position startpos moves e2e4", "go btime -5 wtime -5 winc -5 binc -5 movestogo 1"},
        // 10 ms is all the move overhead.
        {"position startpos moves e2e4 c7c5", "go wtime 10 btime 10 winc 1000 binc 1000"},
        {"position startpos moves e2e4 c7c5", "go btime 60000 wtime 0"},
    };
    for (const auto& [position, go] : cases) {
        const std::string where = std::string(position) + ", " + go;
        EngineProcess legal_engine;
        skip_banner(legal_engine);
        legal_engine.send_line(position);
        const std::set<std::string> legal_here = legal_moves(legal_engine);
        {
            // Through the pipe: no "stop" is sent.
            EngineProcess engine;
            skip_banner(engine);
            engine.send_line(position);
            engine.send_line(go);
            const auto [deepest, best] = deepest_and_best(engine.read_until("bestmove", 60));
            EXPECT_LE(deepest, 1) << where;
            EXPECT_EQ(legal_here.count(best), 1u) << where << ": bestmove " << best;
        }
        {
            // As program arguments, with the input left open.
            EngineProcess engine({position, go});
            ASSERT_EQ(engine.wait_exit(120), 0) << where;
            std::vector<std::string> lines;
            std::string line;
            while (engine.read_line(line, 1)) lines.push_back(line);
            const auto [deepest, best] = deepest_and_best(lines);
            EXPECT_LE(deepest, 1) << where;
            EXPECT_EQ(legal_here.count(best), 1u) << where << ": bestmove " << best;
        }
    }
}

// Only e8e7 is legal. On a clock of 27 hours a search of any other position
// plans half an hour; this one ends after a short search by itself.
TEST(GoCommand, OneLegalMoveIsPlayedAfterAShortSearch) {
    EngineProcess engine;
    skip_banner(engine);
    engine.send_line("position fen rnbqkb1r/pppp1Bpp/5n2/4p1N1/4P3/8/PPPP1PPP/RNBQK2R b KQkq - 0 1");
    for (const char* threads : {"1", "3"}) {
        engine.send_line(std::string("setoption name Threads value ") + threads);
        engine.send_line("go wtime 100000000 btime 100000000 winc 1000 binc 1000");
        const std::vector<std::string> lines = engine.read_until("bestmove", 120);
        EXPECT_EQ(bestmove_of(lines.back()), "e8e7") << threads << " threads";
        EXPECT_GE(deepest_and_best(lines).first, 1) << threads << " threads";
    }
}

// "Move Overhead" is kept back from the clock: 4 s with 5 s kept back
// leave nothing, the same clock with none kept back is searched.
TEST(GoCommand, MoveOverheadIsKeptBackFromTheClock) {
    struct Step {
        std::string setoption;  // empty: none
        bool at_once;
    };
    const Step steps[] = {
        {"", false},
        {"setoption name Move Overhead value 5000", true},
        // Not a number, or out of range: the value stays.
        {"setoption name Move Overhead value abc", true},
        {"setoption name Move Overhead value 5001", true},
        {"setoption name Move Overhead value -1", true},
        // Names are compared without regard to case.
        {"setoption name move OVERHEAD value 0", false},
        {"setoption name Move Overhead value 4000", true},
        {"setoption name Move Overhead value 0", false},
        {"setoption name Move Overhead value 4000", true},
        {"setoption name Move Overhead value 3000", false},
    };
    EngineProcess engine;
    skip_banner(engine);
    for (const Step& step : steps) {
        if (!step.setoption.empty()) engine.send_line(step.setoption);
        engine.send_line("ucinewgame");
        engine.send_line("position startpos moves e2e4");
        engine.send_line("go wtime 4000 btime 4000 movestogo 1");
        const auto [deepest, best] = deepest_and_best(engine.read_until("bestmove", 120));
        EXPECT_FALSE(best.empty()) << step.setoption;
        if (step.at_once) {
            EXPECT_LE(deepest, 1) << step.setoption;
        } else {
            EXPECT_GT(deepest, 1) << step.setoption;
        }
    }
}

TEST(GoCommand, MateAndStalemateReports) {
    struct Case {
        std::string fen;
        std::string score;  // in every info line
        std::string best;  // empty: any move
    };
    // No legal move: one line at depth 0 with the score, whatever the
    // limits, and the null move.
    const Case cases[] = {
        // Checkmated at the root.
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score mate 0", "0000"},
        // Stalemate: a draw.
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0", "0000"},
    };
    EngineProcess engine;
    skip_banner(engine);
    for (const Case& c : cases) {
        for (const char* go :
             {"go depth 3", "go", "go wtime 1000 btime 1000", "go nodes 1000", "go movetime 50"}) {
            engine.send_line("position fen " + c.fen);
            engine.send_line(go);
            const std::vector<std::string> lines = engine.read_until("bestmove", 60);
            ASSERT_EQ(lines.size(), 2u) << c.fen << ", " << go << ": " << lines.back();
            EXPECT_EQ(lines[0], c.score) << go;
            EXPECT_EQ(lines[1], "bestmove " + c.best) << go;
        }
        // An analysis still waits for its "stop".
        engine.send_line("position fen " + c.fen);
        engine.send_line("go infinite");
        EXPECT_EQ(engine.read_until("info").back(), c.score);
        EXPECT_EQ(engine.drain(0.5), "");
        engine.send_line("stop");
        EXPECT_EQ(engine.read_until("bestmove").back(), "bestmove " + c.best);
    }
    // Mate in one found: the score counts moves, the move is the mate.
    engine.send_line("position fen 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1");
    engine.send_line("go depth 4");
    const std::vector<std::string> lines = engine.read_until("bestmove");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find(" score mate 1 "), std::string::npos) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "bestmove f1f8");
}

}  // namespace

// "go searchmoves": only those root moves are searched, on every thread,
// whatever ends the search; moves that are not legal are dropped, and when
// none is left every move is searched.
TEST(GoCommand, SearchmovesRestrictTheRoot) {
    struct Case {
        std::string position, go;
        std::set<std::string> allowed;  // empty: any legal move
    };
    const Case cases[] = {
        {"position startpos", "go depth 7 searchmoves a2a3 h2h4", {"a2a3", "h2h4"}},
        {"position startpos", "go searchmoves g1h3 depth 6", {"g1h3"}},
        // Illegal and unreadable moves are dropped.
        {"position startpos", "go depth 6 searchmoves e2e5 b1b3 zz a2a3 a2a3", {"a2a3"}},
        {"position startpos", "go nodes 20000 searchmoves b2b4 b1c3", {"b2b4", "b1c3"}},
        // None left: every move.
        {"position startpos", "go depth 5 searchmoves e7e5 e1e2", {}},
        // A move that escapes the mate in one is the only one searched.
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "go depth 6 searchmoves h2h3", {"h2h3"}},
    };
    EngineProcess engine;
    skip_banner(engine);
    for (const char* threads : {"1", "3"}) {
        engine.send_line(std::string("setoption name Threads value ") + threads);
        for (const Case& c : cases) {
            const std::string where = c.position + ", " + c.go + ", Threads " + threads;
            engine.send_line(c.position);
            const std::set<std::string> legal = legal_moves(engine);
            const std::set<std::string>& allowed = c.allowed.empty() ? legal : c.allowed;
            engine.send_line(c.go);
            const std::vector<std::string> lines = engine.read_until("bestmove", 60);
            int iterations = 0;
            for (const std::string& line : lines) {
                InfoLine info;
                if (!parse_info_line(line, info)) continue;
                ++iterations;
                ASSERT_FALSE(info.pv.empty()) << where;
                EXPECT_EQ(allowed.count(info.pv[0]), 1u) << where << ": " << line;
            }
            EXPECT_GT(iterations, 0) << where;
            const std::string best = bestmove_of(lines.back());
            EXPECT_EQ(allowed.count(best), 1u) << where << ": " << lines.back();
        }
    }
    // Stopped at once, before any iteration has completed: still one of them.
    for (int i = 0; i < 20; ++i) {
        engine.send_line("position startpos");
        engine.send_line("go infinite searchmoves h2h3");
        engine.send_line("stop");
        const std::string best = engine.read_until("bestmove").back();
        EXPECT_EQ(bestmove_of(best), "h2h3") << best;
    }
}

// A proven mate ends a search that ends on its own (a clock, a move time, a
// node budget, no limit) a few iterations after it was found, instead of
// iterating to the deepest depth; a depth given is still searched to.
TEST(GoCommand, ProvenMateEndsTheSearch) {
    struct Case {
        std::string go;
        int least_depth, most_depth;  // of the last iteration
    };
    const Case cases[] = {
        {"go wtime 600000 btime 600000", 2, 20},
        {"go movetime 600000", 2, 20},
        {"go nodes 2000000000", 2, 20},
        {"go", 2, 20},
        {"go depth 30", 30, 30},
    };
    EngineProcess engine;
    skip_banner(engine);
    for (const char* threads : {"1", "2"}) {
        engine.send_line(std::string("setoption name Threads value ") + threads);
        for (const Case& c : cases) {
            engine.send_line("position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
            engine.send_line(c.go);
            // No "stop" is sent.
            const std::vector<std::string> lines = engine.read_until("bestmove", 120);
            const auto [deepest, best] = deepest_and_best(lines);
            EXPECT_EQ(best, "a1a8") << c.go;
            EXPECT_GE(deepest, c.least_depth) << c.go;
            EXPECT_LE(deepest, c.most_depth) << c.go;
            EXPECT_NE(lines[lines.size() - 2].find(" score mate 1 "), std::string::npos)
                << lines[lines.size() - 2];
        }
    }
}
