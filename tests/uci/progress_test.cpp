// What a GUI sees while the engine thinks, through the binary: a search
// longer than a few seconds adds "currmove" lines and periodic counts to
// its iteration lines, each line whole and in the fields a GUI parses; a
// short search prints its iteration lines and "bestmove" alone.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/uci/uci_dialogue.h"

namespace {

const std::set<std::string> START_MOVES = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                           "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                           "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};

// The lines of one search from the start position, up to and with its
// "bestmove".
std::vector<std::string> search_lines(const std::vector<std::string>& options, const std::string& go) {
    EngineProcess engine;
    skip_banner(engine);
    converse(engine, options);
    engine.send_line("position startpos");
    engine.send_line(go);
    // A hang guard only: the searches below end on their own.
    return engine.read_until("bestmove", 120);
}

// The lines of an open-ended search from the start position: read until it
// has shown a "currmove" line and a periodic count (from a few seconds on,
// however slowly the machine runs), then stopped, up to and with its
// "bestmove".
std::vector<std::string> long_search_lines(const std::vector<std::string>& options, const std::string& go) {
    EngineProcess engine;
    skip_banner(engine);
    converse(engine, options);
    engine.send_line("position startpos");
    engine.send_line(go);
    std::vector<std::string> lines;
    bool currmove = false, count = false;
    std::string line;
    // A hang guard only, per line.
    while (!(currmove && count) && engine.read_line(line, 300)) {
        lines.push_back(line);
        CurrmoveLine root;
        CountLine counts;
        currmove = currmove || parse_currmove_line(line, root);
        count = count || parse_count_line(line, counts);
    }
    engine.send_line("stop");
    const std::vector<std::string> rest = engine.read_until("bestmove", 120);
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

TEST(Progress, LongSearchShowsTheRootMoveAndPeriodicCounts) {
    struct Row {
        std::vector<std::string> options;
        std::string go;
        std::set<std::string> moves;  // what the root may search
    };
    const Row rows[] = {
        {{}, "go infinite", START_MOVES},
        // Two threads: the helpers print nothing of their own; with MultiPV
        // the moves are those of the line under way, numbered from 1.
        {{"setoption name Threads value 2", "setoption name MultiPV value 2"},
         "go infinite searchmoves e2e4 d2d4 g1f3",
         {"e2e4", "d2d4", "g1f3"}},
    };
    for (const Row& row : rows) {
        const std::vector<std::string> lines = long_search_lines(row.options, row.go);
        ASSERT_FALSE(lines.empty()) << row.go;
        ASSERT_TRUE(lines.back().rfind("bestmove ", 0) == 0) << row.go << ": " << lines.back();
        int currmove_lines = 0, count_lines = 0;
        int completed_depth = 0;  // of the last iteration line so far
        uint64_t last_nodes = 0, last_time = 0;
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::string& line = lines[i];
            InfoLine info;
            CurrmoveLine root;
            CountLine count;
            if (parse_info_line(line, info)) {
                // A bound line belongs to the iteration under way.
                if (info.bound.empty()) completed_depth = info.depth;
                EXPECT_GE(info.nodes, last_nodes) << row.go << ": " << line;
                last_nodes = info.nodes;
            } else if (parse_currmove_line(line, root)) {
                ++currmove_lines;
                EXPECT_EQ(root.depth, completed_depth + 1) << row.go << ": " << line;
                EXPECT_EQ(row.moves.count(root.move), 1u) << row.go << ": " << line;
                EXPECT_LE(size_t(root.number), row.moves.size()) << row.go << ": " << line;
            } else if (parse_count_line(line, count)) {
                ++count_lines;
                EXPECT_EQ(count.depth, completed_depth + 1) << row.go << ": " << line;
                // Counted over every thread, from the start of the search.
                EXPECT_GE(count.nodes, last_nodes) << row.go << ": " << line;
                EXPECT_GE(count.time_ms, last_time) << row.go << ": " << line;
                last_nodes = count.nodes;
                last_time = count.time_ms;
            } else {
                ADD_FAILURE() << row.go << ": a line of no known form: " << line;
            }
        }
        EXPECT_GE(currmove_lines, 1) << row.go;
        EXPECT_GE(count_lines, 1) << row.go;
    }
}

// A search over in well under the first seconds shows no progress lines:
// a match runner sees the iteration lines it always saw.
TEST(Progress, ShortSearchPrintsIterationLinesOnly) {
    for (const char* go : {"go depth 5", "go nodes 20000"}) {
        const std::vector<std::string> lines = search_lines({"setoption name Threads value 2"}, go);
        ASSERT_FALSE(lines.empty()) << go;
        ASSERT_TRUE(lines.back().rfind("bestmove ", 0) == 0) << go << ": " << lines.back();
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            InfoLine info;
            EXPECT_TRUE(parse_info_line(lines[i], info) && info.bound.empty()) << go << ": " << lines[i];
        }
    }
}

}  // namespace
