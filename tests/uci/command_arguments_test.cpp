// Command lines given as program arguments: each argument is one command,
// run in order, each finished before the next, and the program ends after
// the last without reading its input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/uci/engine_process.h"

namespace {

struct Case {
    std::vector<std::string> arguments;
    // Lines that must appear in this order, each given by its start (other
    // lines may come between them).
    std::vector<std::string> in_order;
    // Starts of lines that must not appear at all.
    std::vector<std::string> absent;
};

TEST(CommandArguments, EachArgumentIsOneCommandRunInOrder) {
    const std::string MATE_IN_ONE_ROOK = "position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
    const std::string MATE_IN_ONE_QUEEN = "position fen 7k/8/6K1/8/8/8/8/5Q2 w - - 0 1";
    const Case cases[] = {
        {{"position startpos moves e2e4", "eval", "d"},
         {"NNUE evaluation: ", "FEN: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
         {}},
        {{"go perft 3"}, {"Nodes searched: 8902"}, {}},
        // Each search ends before the next argument sets another position:
        // while a search ran, "position" and "go" would be dropped.
        {{MATE_IN_ONE_ROOK, "go depth 3", MATE_IN_ONE_QUEEN, "go depth 3", "d"},
         {"info depth 3 ", "bestmove a1a8", "info depth 3 ", "bestmove f1f8", "FEN: 7k/8/6K1/8/8/8/8/5Q2 w"},
         {}},
        // A time limit is waited for, too: "isready" is answered after it.
        {{"go movetime 300", "isready"}, {"info depth 1 ", "bestmove ", "readyok"}, {}},
        // Lines are normalised as input lines are; unknown and empty ones
        // are dropped.
        {{"", "   uci   ", "bogus", "isready now"}, {"id name Quillfen", "uciok", "readyok"}, {}},
        // "quit" ends the run: later arguments are not taken.
        {{"isready", "quit", "d"}, {"readyok"}, {"FEN: "}},
        // "stop" finds no search to stop.
        {{"go depth 2", "stop", "d"}, {"info depth 2 ", "bestmove ", "FEN: "}, {}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += " \"" + argument + "\"";
        // The input stays open: the program must end without reading it.
        EngineProcess engine(c.arguments);
        ASSERT_EQ(engine.wait_exit(120), 0) << shown;
        std::vector<std::string> lines;
        std::string line;
        while (engine.read_line(line, 1)) lines.push_back(line);
        ASSERT_FALSE(lines.empty()) << shown;
        EXPECT_NE(lines[0].find("Quillfen"), std::string::npos) << "banner first:" << shown;

        size_t next = 1;
        for (const std::string& start : c.in_order) {
            while (next < lines.size() && lines[next].rfind(start, 0) != 0) ++next;
            EXPECT_LT(next, lines.size()) << "no line '" << start << "...' in its place:" << shown;
            ++next;
        }
        for (const std::string& start : c.absent)
            for (const std::string& got : lines) EXPECT_NE(got.rfind(start, 0), 0u) << got << " :" << shown;
    }
}

}  // namespace
