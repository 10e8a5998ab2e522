// Stress on the search control through the binary: a thousand rapid cycles of
// every command that starts, stops or waits for a search or changes what it
// works on, "quit" and the end of input at every stage of a search, and
// "stop" when no search runs. Nothing here may hang, lose a "bestmove" or
// answer "isready" before the search it follows has printed its move.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/uci/uci_dialogue.h"

namespace {

const std::string START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Whether cycle i starts a search that only "stop" ends: "infinite"
// anywhere, and "go" without a limit ("nodes 0" sets none) outside the mated
// position, where even 127 iterations end at once.
bool unlimited_search(int i, bool threaded) {
    return i % 8 == 2 || ((i % 8 == 5 || (i % 8 == 6 && !threaded)) && i % 5 != 3);
}

// Whether cycle i sends "isready" (and other lines) while its search runs.
bool pings_during_search(int i, bool threaded) { return unlimited_search(i, threaded) && i % 3 == 0; }

// The commands of cycle i: an option or a new game, a position, a search
// of some kind, "stop" and "isready". With `threaded`, the options include
// new thread counts and "go nodes 0" becomes a node budget, which helper
// threads count towards.
std::string make_cycle(int i, bool threaded) {
    static const char* const positions[] = {
        "position startpos",
        "position startpos moves e2e4 e7e5 g1f3 b8c6",
        "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",  // checkmated: "bestmove 0000"
        "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1 moves e2e4",
    };
    static const char* const goes[] = {
        "go depth 2",  "go movetime 1",
        "go infinite", "go wtime 30 btime 30",
        "go depth 1",  "go",
        "go nodes 0",  "go wtime 1000 btime 1000 winc 10 binc 10 movestogo 1",
    };
    static const char* const options[] = {
        "setoption name Hash value 1",
        "setoption name Hash value 2",
        "setoption name Clear Hash",
        "ucinewgame",
        "stop",
    };
    static const char* const threaded_options[] = {
        "setoption name Threads value 4", "setoption name Threads value 2",
        "setoption name Clear Hash",      "ucinewgame",
        "setoption name Threads value 3",
    };
    const int option = (i / 5) % 5;
    std::string commands = std::string(threaded ? threaded_options[option] : options[option]) + "\n";
    commands += std::string(positions[i % 5]) + "\n";
    commands += std::string(threaded && i % 8 == 6 ? "go nodes 3000" : goes[i % 8]) + "\n";
    // While a search that only "stop" ends runs, "isready" is answered at
    // once, "ponderhit" finds nothing to hit and the other lines are
    // dropped.
    if (pings_during_search(i, threaded))
        commands += "isready\nponderhit\nposition startpos moves a2a3\nucinewgame\nd\n";
    commands += "stop\n";
    if (i % 7 == 0) commands += "stop\n";  // a second one finds no search
    commands += "isready\n";
    return commands;
}

void run_rapid_cycles(int threads) {
    constexpr int CYCLES = 1000, BATCH = 25;
    EngineProcess engine;
    skip_banner(engine);
    const bool threaded = threads > 1;
    if (threaded) converse(engine, {"setoption name Threads value " + std::to_string(threads)});
    // Several cycles in flight at once, read back batch by batch so that
    // neither side's pipe fills up.
    for (int first = 0; first < CYCLES; first += BATCH) {
        std::string burst;
        for (int i = first; i < first + BATCH; ++i) burst += make_cycle(i, threaded);
        engine.send(burst);
        for (int i = first; i < first + BATCH; ++i) {
            if (pings_during_search(i, threaded)) {
                const std::vector<std::string> early = engine.read_until("readyok", 60);
                ASSERT_EQ(early.back(), "readyok") << "cycle " << i << " hung";
                for (const std::string& line : early)
                    EXPECT_NE(line.rfind("bestmove", 0), 0u)
                        << "cycle " << i << ": isready waited for the search";
            }
            const std::vector<std::string> lines = engine.read_until("readyok", 60);
            ASSERT_EQ(lines.back(), "readyok") << "cycle " << i << " hung";
            int bestmoves = 0;
            for (const std::string& line : lines) {
                EXPECT_NE(line.rfind("FEN", 0), 0u) << "cycle " << i << ": d ran during a search";
                if (line.rfind("bestmove ", 0) != 0) continue;
                ++bestmoves;
                if (i % 5 == 3)
                    EXPECT_EQ(line, "bestmove 0000") << "cycle " << i;
                else
                    EXPECT_TRUE(is_move_text(bestmove_of(line))) << "cycle " << i << ": " << line;
            }
            // The isready of a cycle after its "stop" waits for its search.
            ASSERT_EQ(bestmoves, 1) << "cycle " << i;
            EXPECT_EQ(lines[lines.size() - 2].rfind("bestmove ", 0), 0u) << "cycle " << i;
        }
    }
    // The engine is still whole: the dropped "position" lines changed nothing.
    EXPECT_EQ(fen_after(engine, {"position startpos"}), START_FEN);
    engine.send_line("go depth 4");
    EXPECT_EQ(engine.read_until("bestmove").size(), 5u);
}

TEST(Stress, ThousandRapidSearchCycles) { run_rapid_cycles(1); }

// The same with helper threads searching beside the main one, and the
// number of threads changing between searches.
TEST(Stress, ThousandRapidSearchCyclesOnFourThreads) { run_rapid_cycles(4); }

// "ucinewgame" directly followed by "go", as GUIs send it without waiting
// for "readyok": the search starts only once the search threads have
// cleared the table and their histories, from the start position that
// "ucinewgame" set, and "isready" after "ucinewgame" waits for the clear.
TEST(Stress, NewGameThenGoAtOnce) {
    const std::set<std::string> start_moves = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                               "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                               "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    const char* const goes[] = {"go depth 6", "go nodes 5000", "go movetime 30", "go infinite\nstop"};
    for (const int threads : {1, 4}) {
        EngineProcess engine;
        skip_banner(engine);
        converse(engine, {"setoption name Threads value " + std::to_string(threads)});
        for (int round = 0; round < 12; ++round) {
            const std::string where = std::to_string(threads) + " threads, round " + std::to_string(round);
            // The search before leaves entries in the table and another
            // position behind.
            engine.send("position startpos moves e2e4 e7e5\ngo depth 4\n");
            ASSERT_EQ(engine.read_until("bestmove", 60).back().rfind("bestmove ", 0), 0u) << where;
            engine.send("ucinewgame\n" + std::string(goes[round % 4]) + "\n");
            const std::vector<std::string> lines = engine.read_until("bestmove", 60);
            ASSERT_EQ(lines.back().rfind("bestmove ", 0), 0u) << where;
            EXPECT_EQ(start_moves.count(bestmove_of(lines.back())), 1u) << where << ": " << lines.back();
            EXPECT_TRUE(converse(engine, {"ucinewgame"}).empty()) << where;
        }
    }
}

TEST(Stress, StopWhenNoSearchRuns) {
    EngineProcess engine;
    skip_banner(engine);
    const std::string stops = "stop\nstop\nstop\n";
    // Before any search, after a finished one, after a stopped one.
    engine.send(stops);
    EXPECT_TRUE(converse(engine, {}).empty());
    engine.send_line("go depth 1");
    EXPECT_EQ(engine.read_until("bestmove").size(), 2u);
    engine.send(stops);
    EXPECT_TRUE(converse(engine, {}).empty());
    engine.send("go infinite\nstop\n" + stops);
    const std::vector<std::string> lines = converse(engine, {});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
    // And the next search is not cut short by any of them.
    engine.send_line("go depth 5");
    EXPECT_EQ(engine.read_until("bestmove").size(), 6u);
}

// "quit" or the end of input at every stage of a search: before the search
// thread has started, while it searches, right after "stop", while it is
// finishing on its own. The process must end promptly with status 0.
TEST(Stress, QuitAndEndOfInputAtEveryStage) {
    const char* const endings[] = {
        "go infinite\nquit\n",
        "go depth 30\nquit\n",
        "go movetime 1\nquit\n",
        "go depth 1\nquit\n",
        "go infinite\nstop\nquit\n",
        "go infinite\nstop\nisready\nquit\n",
        "go perft 3\nquit\n",
        "position startpos moves e2e4\ngo wtime 10 btime 10\nquit\n",
        "go infinite\n",
        "go depth 1\n",
        "go movetime 1\n",
        "go infinite\nstop\n",
        "go infinite\nisready\n",
        "go infinite\nquit",  // no line feed at the end
        "go infinite",
    };
    // Round 0 ends the input at once, round 1 once the search has reported
    // (and on a small table, which is released at the end), round 2 the same
    // with four threads.
    for (int round = 0; round < 3; ++round) {
        for (const char* ending : endings) {
            EngineProcess engine;
            skip_banner(engine);
            if (round >= 1) converse(engine, {"setoption name Hash value 1"});
            if (round == 2) converse(engine, {"setoption name Threads value 4"});
            engine.send(ending);
            if (round >= 1 && std::string(ending).find('\n') != std::string::npos) {
                // Mid-search: after the first iteration has been reported
                // (a line without its line feed is only read at the end).
                std::string line;
                engine.read_line(line, 10);
            }
            engine.close_input();
            EXPECT_EQ(engine.wait_exit(30), 0) << "round " << round << ": " << ending;
        }
    }
}

}  // namespace
