// MultiPV through the binary: each iteration reports its best k root moves,
// one "info ... multipv i ..." line each, in rank order, and the first
// line's move is played.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/uci/uci_dialogue.h"

namespace {

std::set<std::string> legal_moves(EngineProcess& engine) {
    std::set<std::string> moves;
    for (const std::string& line : converse(engine, {"go perft 1"}))
        if (line.find(": 1") != std::string::npos && is_move_text(line.substr(0, line.find(':'))))
            moves.insert(line.substr(0, line.find(':')));
    return moves;
}

// The iteration lines of a search by depth, in the order printed; the
// "bestmove" line's move in `best`.
std::map<int, std::vector<InfoLine>> lines_by_depth(const std::vector<std::string>& lines,
                                                    std::string& best) {
    std::map<int, std::vector<InfoLine>> by_depth;
    for (const std::string& line : lines) {
        InfoLine info;
        if (parse_info_line(line, info) && info.bound.empty()) by_depth[info.depth].push_back(info);
        if (line.rfind("bestmove ", 0) == 0) best = line.substr(9, line.find(' ', 9) - 9);
    }
    return by_depth;
}

// Every depth from 1 to `depth` has `count` lines ranked 1..count with
// non-increasing scores and distinct first moves from `allowed`; the move
// played is the first move of the deepest first line.
void expect_ranked(const std::vector<std::string>& lines, int depth, size_t count,
                   const std::set<std::string>& allowed, const std::string& where) {
    std::string best;
    const std::map<int, std::vector<InfoLine>> by_depth = lines_by_depth(lines, best);
    ASSERT_EQ(by_depth.size(), size_t(depth)) << where << ": " << lines.back();
    for (const auto& [d, ranked] : by_depth) {
        ASSERT_EQ(ranked.size(), count) << where << " depth " << d;
        std::set<std::string> first_moves;
        for (size_t i = 0; i < ranked.size(); ++i) {
            const InfoLine& info = ranked[i];
            EXPECT_EQ(info.multipv, count > 1 ? int(i + 1) : 0) << where << " depth " << d;
            ASSERT_FALSE(info.pv.empty()) << where << " depth " << d;
            EXPECT_EQ(allowed.count(info.pv[0]), 1u) << where << ": " << info.pv[0];
            first_moves.insert(info.pv[0]);
            if (i > 0) {
                EXPECT_LE(comparable_score(info), comparable_score(ranked[i - 1]))
                    << where << " depth " << d << " line " << i + 1;
            }
        }
        EXPECT_EQ(first_moves.size(), count) << where << " depth " << d;
    }
    EXPECT_EQ(best, by_depth.rbegin()->second[0].pv[0]) << where;
}

TEST(MultiPv, RanksTheBestMovesOfEveryIteration) {
    EngineProcess engine;
    skip_banner(engine);
    for (const char* threads : {"1", "2"}) {
        for (const char* position : {"position startpos", "position startpos moves e2e4 c7c5 g1f3"}) {
            const std::string where = std::string(position) + ", Threads " + threads;
            engine.send_line(position);
            const std::set<std::string> legal = legal_moves(engine);
            converse(engine, {std::string("setoption name Threads value ") + threads,
                              "setoption name MultiPV value 4"});
            engine.send_line("go depth 8");
            expect_ranked(engine.read_until("bestmove", 120), 8, 4, legal, where);
        }
    }
}

// Fewer legal moves than lines asked for: every legal move is ranked, once.
TEST(MultiPv, RanksEveryMoveWhenThereAreFewer) {
    EngineProcess engine;
    skip_banner(engine);
    engine.send_line("position fen 7k/8/8/8/8/8/8/K7 b - - 0 1");  // Kg8, Kg7, Kh7
    const std::set<std::string> legal = legal_moves(engine);
    ASSERT_EQ(legal.size(), 3u);
    engine.send_line("setoption name MultiPV value 256");
    engine.send_line("go depth 6");
    expect_ranked(engine.read_until("bestmove", 60), 6, 3, legal, "3 legal moves");
}

// Values outside 1..256 or no number leave the option as it was; 1 brings
// back the lines without a "multipv" field.
TEST(MultiPv, OptionValues) {
    struct Step {
        std::string setoption;
        size_t lines;  // per iteration afterwards
    };
    const Step steps[] = {
        {"setoption name MultiPV value 2", 2},    {"setoption name MultiPV value 0", 2},
        {"setoption name MultiPV value 257", 2},  {"setoption name MultiPV value -3", 2},
        {"setoption name MultiPV value many", 2}, {"setoption name MultiPV", 2},
        {"setoption name MultiPV value 3", 3},    {"setoption name MultiPV value 1", 1},
    };
    EngineProcess engine;
    skip_banner(engine);
    const std::set<std::string> legal = legal_moves(engine);
    for (const Step& step : steps) {
        engine.send_line(step.setoption);
        engine.send_line("go depth 4");
        expect_ranked(engine.read_until("bestmove", 60), 4, step.lines, legal, step.setoption);
    }
}

// With "searchmoves" the lines rank the moves given, on every thread count;
// fewer moves than lines: each of them once.
TEST(MultiPv, RanksOnlyTheSearchMoves) {
    const std::set<std::string> given = {"a2a3", "g1f3", "e2e4", "b2b3"};
    EngineProcess engine;
    skip_banner(engine);
    for (const char* threads : {"1", "2"}) {
        for (const auto& [multipv, count] : {std::pair{"3", 3u}, std::pair{"10", 4u}}) {
            converse(engine, {std::string("setoption name Threads value ") + threads,
                              std::string("setoption name MultiPV value ") + multipv});
            engine.send_line("go depth 7 searchmoves a2a3 g1f3 e2e4 b2b3");
            expect_ranked(engine.read_until("bestmove", 120), 7, count, given,
                          std::string("MultiPV ") + multipv + ", Threads " + threads);
        }
    }
}

}  // namespace
