// The search driver: the limits of a "go" line, the node budget, and the
// score field of the "info" line.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "search/iterative_deepening.h"
#include "search/wdl_model.h"
#include "tests/search/search_helpers.h"
#include "tests/test_helpers.h"
#include "uci/search_thread.h"
#include "uci/startup.h"

namespace {

// Which word of a "go" line decides the limits, and the clock's through the
// time manager (its own tests are in tests/search/time_manager_test.cpp).
TEST(SearchLimits, TheWordThatDecides) {
    struct Case {
        std::string line;
        Color side;
        int32_t overhead;
        int legal_moves;
        SearchLimits expected;  // soft, hard, depth limit
    };
    const int32_t none = NO_SOFT_LIMIT, unlimited = UNLIMITED_BUDGET_MS;
    const Case cases[] = {
        // Nothing given, or the deepest depth: until stopped (or 100 minutes).
        {"go", white, 10, 20, {none, unlimited, 127}},
        {"go depth 127", white, 10, 20, {none, unlimited, 127}},
        {"go depth -3", black, 10, 20, {none, unlimited, 127}},
        // A move time wins over a depth and the clocks, and is searched in
        // full, one legal move or not.
        {"go depth 3 movetime 500", white, 10, 20, {none, 500, 127}},
        {"go movetime 1 wtime 60000", white, 10, 20, {none, 1, 127}},
        {"go movetime 300", white, 10, 1, {none, 300, 127}},
        // A depth wins over the clocks, even an empty one.
        {"go depth 5 wtime 60000 btime 60000", white, 10, 20, {none, unlimited, 5}},
        {"go depth 126", white, 10, 20, {none, unlimited, 126}},
        {"go depth 4 wtime 0 btime 0", black, 10, 20, {none, unlimited, 4}},
        // The clock of the side to move, with its own increment.
        {"go wtime 60000 btime 1 winc 1000", white, 10, 20, {2170, 10850, 127}},
        {"go wtime 60000 btime 1 winc 1000 movestogo 20", white, 10, 20, {3940, 19700, 127}},
        {"go wtime 1 btime 60000 binc 1000 movestogo 20", black, 10, 20, {3940, 19700, 127}},
        {"go wtime 1000 btime 1000 movestogo -5", white, 10, 20, {10, 50, 127}},
        {"go wtime 1000 btime 1000", black, 0, 20, {20, 100, 127}},
        {"go wtime 8000 btime 8000 winc 80 binc 80", white, 10, 20, {228, 1140, 127}},
        {"go wtime 8000 btime 8000 winc 80 binc 80", white, 10, 1, {22, 110, 127}},
        // A node budget leaves the clock's limits as they are.
        {"go nodes 5000 wtime 1000 btime 1000", white, 10, 20, {10, 50, 127}},
        // A clock word with no time left, whatever its value, or only the
        // other side's clock: a timed search that moves at once.
        {"go wtime 60000 btime 1 winc 1000", black, 10, 20, {0, 1, 1}},
        {"go wtime 0 btime 0 winc 100 binc 100", white, 10, 20, {0, 1, 1}},
        {"go wtime -5", white, 10, 20, {0, 1, 1}},
        {"go btime 1000", white, 10, 20, {0, 1, 1}},
        {"go wtime 1000 btime 1000", white, 5000, 20, {0, 500, 1}},
        // Increments or moves to go alone are no clock.
        {"go winc 100 binc 100 movestogo 5", white, 10, 20, {none, unlimited, 127}},
        // Sums beyond 32 bits do not wrap.
        {"go wtime 2147483647 winc 2147483647 btime 1", white, 10, 20, {536870909, 1073741818, 127}},
    };
    for (const Case& c : cases) {
        const SearchLimits got = go_search_limits(parse_go_line(c.line), c.side, c.overhead, c.legal_moves);
        EXPECT_EQ(got, c.expected) << c.line << " side " << int(c.side) << " overhead " << c.overhead
                                   << " legal " << c.legal_moves << " -> " << got.soft_ms << " "
                                   << got.hard_ms << " " << got.depth_limit;
    }
}

TEST(SearchLimits, AnalysisHasNoLimitButStop) {
    // "infinite" wins over every other limit on the line, whatever their
    // order; without it the other words decide as above.
    const SearchLimits analysis = {NO_SOFT_LIMIT, UNTIL_STOPPED, 127};
    const std::pair<std::string, SearchLimits> cases[] = {
        {"go infinite", analysis},
        {"go wtime 1000 btime 1000 infinite", analysis},
        {"go infinite wtime 1000 btime 1000 winc 10 binc 10 movestogo 2", analysis},
        {"go infinite wtime 0 btime -5", analysis},
        {"go movetime 300 infinite", analysis},
        {"go depth 3 infinite", analysis},
        {"go infinite depth 3", analysis},
        {"go wtime 1000 btime 1000", {10, 50, 127}},
        {"go depth 3", {NO_SOFT_LIMIT, UNLIMITED_BUDGET_MS, 3}},
        {"go", {NO_SOFT_LIMIT, UNLIMITED_BUDGET_MS, 127}},
    };
    for (const auto& [line, expected] : cases) {
        for (const int legal_moves : {1, 20}) {
            if (line.find("infinite") == std::string::npos && legal_moves == 1) continue;
            EXPECT_EQ(go_search_limits(parse_go_line(line), white, 10, legal_moves), expected) << line;
        }
    }
}

TEST(NodeBudget, ValueOfTheGoLine) {
    const std::pair<int64_t, uint64_t> cases[] = {
        {0, 0},
        {-1, 0},
        {INT64_MIN, 0},
        {1, 1},
        {25000, 25000},
        // Past 32 bits: a long analysis counts that far.
        {4294967295, 4294967295u},
        {4294967296, 4294967296u},
        {INT64_MAX, uint64_t(INT64_MAX)},
    };
    for (const auto& [nodes, limit] : cases) EXPECT_EQ(go_node_limit(nodes), limit) << nodes;
}

TEST(NodeBudget, SearchEndsWithinOneQuiescenceTreeOfTheBudget) {
    // The budget is checked at every node of the main search, not in
    // quiescence: the count ends at the budget or past it by what the
    // quiescence tree under way when the budget ran out adds. Such trees stay
    // far below 2,000 nodes in these positions.
    constexpr uint64_t QUIESCENCE_TREE = 2000;
    // None ends its search before the largest budget (no mate within reach).
    const char* fens[] = {
        "startpos",
        "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    std::ostringstream output;
    std::streambuf* const console = std::cout.rdbuf(output.rdbuf());
    for (const char* fen : fens) {
        for (int64_t budget : {1, 137, 5000, 40000}) {
            search_test::fresh_search_state();
            start_new_game(engine_state());
            ASSERT_EQ(set_search_position(engine_state(), fen), 0) << fen;
            output.str("");
            {
                // As "go" does before it starts the search thread.
                std::lock_guard lock(timer_mutex);
                stop_request.store(false);
            }
            search_thread_main(parse_go_line("go nodes " + std::to_string(budget)));
            EXPECT_GE(engine_state().nodes, uint64_t(budget)) << fen << " nodes " << budget;
            EXPECT_LE(engine_state().nodes, uint64_t(budget) + QUIESCENCE_TREE) << fen << " nodes " << budget;
            // The budget belonged to that search only.
            EXPECT_EQ(engine_state().node_limit, 0u);
            EXPECT_NE(output.str().find("bestmove "), std::string::npos) << fen;
            EXPECT_EQ(output.str().find("bestmove 0000"), std::string::npos) << fen;
        }
    }
    std::cout.rdbuf(console);
}

TEST(InfoLine, ScoreField) {
    // Mates print in moves, whatever the material.
    const std::pair<int, std::string> mates[] = {
        {31872, " mate 64"},  {31996, " mate 2"},   {31997, " mate 1"},
        {31998, " mate 1"},   {-31996, " mate -2"}, {-31997, " mate -1"},
        {-31998, " mate -1"}, {-31999, " mate 0"},  {-31872, " mate -64"},
    };
    for (const int material : {WDL_MATERIAL_MIN, WDL_MATERIAL_REFERENCE, WDL_MATERIAL_MAX}) {
        for (const auto& [score, text] : mates) {
            EXPECT_EQ(score_text(score, material, false), text) << score;
            EXPECT_EQ(score_text(score, material, true),
                      text + (score > 0 ? " wdl 1000 0 0" : " wdl 0 0 1000"))
                << score;
        }
        // Centipawns on the model's scale: the score of an even chance of
        // winning prints as 100, its negation as -100.
        const int even = internal_centipawns(100, material);
        EXPECT_EQ(score_text(0, material, false), " cp 0");
        EXPECT_EQ(score_text(even, material, false), " cp 100") << material;
        EXPECT_EQ(score_text(-even, material, false), " cp -100") << material;
        // The chances follow the figure, in the order win, draw, loss.
        const Wdl wdl = score_wdl(even, material);
        EXPECT_EQ(score_text(even, material, true), " cp 100 wdl " + std::to_string(wdl.win) + " " +
                                                        std::to_string(wdl.draw) + " " +
                                                        std::to_string(wdl.loss));
    }
    // The field says "mate" exactly where the search's threshold does.
    for (int score = mate_bound - 3; score <= mate_bound + 3; ++score)
        for (const int signed_score : {score, -score})
            EXPECT_EQ(score_text(signed_score, WDL_MATERIAL_MAX, false).starts_with(" mate "),
                      is_mate_score(signed_score))
                << signed_score;
}

}  // namespace
