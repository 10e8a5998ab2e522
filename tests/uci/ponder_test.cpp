// Pondering through the binary: "go ponder" searches without a clock until
// "ponderhit" (then the clock of that "go" holds, counted from the
// "ponderhit") or "stop", never ends on its own, and every "bestmove" names
// the expected reply when one is known.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/uci/uci_dialogue.h"

namespace {

std::set<std::string> legal_moves(EngineProcess& engine, const std::string& position) {
    std::set<std::string> moves;
    for (const std::string& line : converse(engine, {position, "go perft 1"}))
        if (line.find(": 1") != std::string::npos && is_move_text(line.substr(0, line.find(':'))))
            moves.insert(line.substr(0, line.find(':')));
    return moves;
}

// The "bestmove" line is well formed, its move legal and its ponder move
// (when it names one) legal after it.
void expect_legal_answer(EngineProcess& referee, const std::string& position, const std::string& line,
                         bool ponder_expected) {
    std::string best, ponder;
    ASSERT_TRUE(parse_bestmove(line, best, ponder)) << position << ": " << line;
    EXPECT_EQ(legal_moves(referee, position).count(best), 1u) << position << ": " << line;
    if (ponder_expected) {
        EXPECT_FALSE(ponder.empty()) << position << ": " << line;
    }
    if (!ponder.empty()) {
        const std::string after =
            position + (position.find(" moves ") == std::string::npos ? " moves " : " ");
        EXPECT_EQ(legal_moves(referee, after + best).count(ponder), 1u) << position << ": " << line;
    }
}

TEST(Ponder, PonderhitStartsTheClock) {
    EngineProcess engine, referee;
    skip_banner(engine);
    skip_banner(referee);
    for (const char* position : {"position startpos", "position startpos moves e2e4 e7e5 g1f3"}) {
        engine.send_line(position);
        // A clock of 0.5 s, which the search would have used up long before
        // the "ponderhit" were it counted from the "go".
        engine.send_line("go ponder wtime 500 btime 500 winc 0 binc 0");
        std::string line;
        ASSERT_TRUE(engine.read_line(line)) << position;
        const std::string pondering = engine.drain(1.0);
        EXPECT_EQ(pondering.find("bestmove"), std::string::npos) << position << ":\n" << pondering;
        engine.send_line("ponderhit");
        // No "stop": the clock ends the search.
        const std::vector<std::string> lines = engine.read_until("bestmove", 60);
        expect_legal_answer(referee, position, lines.back(), true);
    }
}

TEST(Ponder, StopEndsAPonderSearch) {
    EngineProcess engine, referee;
    skip_banner(engine);
    skip_banner(referee);
    const char* const goes[] = {"go ponder wtime 100000 btime 100000", "go ponder movetime 100",
                                "go ponder nodes 1000000000", "go ponder"};
    for (const char* go : goes) {
        engine.send_line("position startpos moves d2d4");
        engine.send_line(go);
        std::string line;
        ASSERT_TRUE(engine.read_line(line)) << go;
        EXPECT_EQ(engine.drain(0.5).find("bestmove"), std::string::npos) << go;
        engine.send_line("stop");
        expect_legal_answer(referee, "position startpos moves d2d4", engine.read_until("bestmove", 60).back(),
                            true);
    }
}

// A ponder search that has searched all it may (its depth, its node budget,
// a mate found, no time left on its clock) still holds its move until
// "ponderhit" or "stop", and then answers at once.
TEST(Ponder, FinishedPonderSearchWaits) {
    const std::string MATE_IN_ONE = "position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
    struct Case {
        std::string position, go, last_line, ending;
    };
    const Case cases[] = {
        {"position startpos", "go ponder depth 3", "info depth 3 ", "ponderhit"},
        {"position startpos", "go ponder depth 3", "info depth 3 ", "stop"},
        {"position startpos", "go ponder nodes 5000", "info depth 2 ", "ponderhit"},
        {"position startpos", "go ponder wtime 0 btime 0", "info depth 1 ", "ponderhit"},
        {MATE_IN_ONE, "go ponder wtime 100000 btime 100000 depth 5", "info depth 5 ", "ponderhit"},
    };
    EngineProcess engine, referee;
    skip_banner(engine);
    skip_banner(referee);
    for (const Case& c : cases) {
        const std::string where = c.position + ", " + c.go + ", " + c.ending;
        engine.send_line(c.position);
        engine.send_line(c.go);
        ASSERT_EQ(engine.read_until(c.last_line, 60).back().rfind(c.last_line, 0), 0u) << where;
        const std::string waiting = engine.drain(1.0);
        EXPECT_EQ(waiting.find("bestmove"), std::string::npos) << where << ":\n" << waiting;
        engine.send_line(c.ending);
        const std::vector<std::string> lines = engine.read_until("bestmove", 60);
        expect_legal_answer(referee, c.position, lines.back(), c.position != MATE_IN_ONE);
    }
}

// "ponderhit" and "stop" sent at every moment of a ponder search, and
// "ponderhit" where there is nothing to hit: one "bestmove" for every "go"
// (each round ends with "stop", so that the next "go" finds no search
// running).
TEST(Ponder, PonderhitAndStopRaces) {
    constexpr int ROUNDS = 150;
    std::string burst;
    for (int i = 0; i < ROUNDS; ++i) {
        switch (i % 5) {
            case 0:
                burst += "go ponder wtime 50 btime 50\nponderhit\nstop\n";
                break;
            case 1:
                burst += "go ponder wtime 1000 btime 1000\nstop\nponderhit\n";
                break;
            case 2:
                burst += "go ponder depth 2\nponderhit\nponderhit\nstop\n";
                break;
            case 3:
                burst += "ponderhit\ngo ponder movetime 20\nponderhit\nstop\n";
                break;
            default:
                burst += "go ponder nodes 2000\nisready\nstop\n";
                break;
        }
    }
    EngineProcess engine;
    skip_banner(engine);
    engine.send(burst + "isready\n");
    // One "readyok" for each "isready": during the search or after it.
    std::vector<std::string> lines;
    for (int answered = 0; answered < ROUNDS / 5 + 1; ++answered) {
        const std::vector<std::string> part = engine.read_until("readyok", 120);
        ASSERT_EQ(part.back(), "readyok") << "after " << answered << " answers";
        lines.insert(lines.end(), part.begin(), part.end());
    }
    int bestmoves = 0;
    for (const std::string& line : lines) {
        if (line.rfind("bestmove ", 0) != 0) continue;
        ++bestmoves;
        EXPECT_TRUE(is_move_text(bestmove_of(line))) << line;
    }
    EXPECT_EQ(bestmoves, ROUNDS);
}

// "ponderhit" turns nothing else into a timed search: an analysis keeps
// waiting for "stop".
TEST(Ponder, PonderhitLeavesAnAnalysisRunning) {
    EngineProcess engine;
    skip_banner(engine);
    for (const char* go : {"go infinite", "go ponder infinite wtime 10 btime 10"}) {
        engine.send_line(go);
        std::string line;
        ASSERT_TRUE(engine.read_line(line)) << go;
        engine.send_line("ponderhit");
        EXPECT_EQ(engine.drain(0.7).find("bestmove"), std::string::npos) << go;
        engine.send_line("stop");
        EXPECT_EQ(engine.read_until("bestmove", 60).back().rfind("bestmove ", 0), 0u) << go;
    }
}

// The option exists for the GUI; the engine names its ponder move with it
// on or off.
TEST(Ponder, PonderMoveWithTheOptionOnOrOff) {
    EngineProcess engine, referee;
    skip_banner(engine);
    skip_banner(referee);
    for (const char* option : {"setoption name Ponder value true", "setoption name Ponder value false"}) {
        for (const char* position : {"position startpos", "position startpos moves g1f3 d7d5 c2c4"}) {
            engine.send_line(option);
            engine.send_line(position);
            engine.send_line("go depth 6");
            expect_legal_answer(referee, position, engine.read_until("bestmove", 60).back(), true);
        }
    }
}

}  // namespace
