// The search driver: the time budget with its depth limit, the node budget,
// and the score field of the "info" line.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "search/iterative_deepening.h"
#include "tests/search/search_helpers.h"
#include "tests/test_helpers.h"
#include "uci/search_thread.h"
#include "uci/startup.h"

namespace {

TEST(SearchLimits, BudgetAndDepthLimit) {
    struct Case {
        int32_t depth, movetime, wtime, btime, winc, binc, movestogo;
        Color side;
        SearchLimits expected;
    };
    const int32_t unlimited = UNLIMITED_BUDGET_MS;
    const Case cases[] = {
        // Nothing given, or the deepest depth: until stopped (or 100 minutes).
        {0, 0, 0, 0, 0, 0, 0, white, {unlimited, 127}},
        {127, 0, 0, 0, 0, 0, 0, white, {unlimited, 127}},
        {-3, 0, 0, 0, 0, 0, 0, black, {unlimited, 127}},
        // A move time wins over a depth.
        {3, 500, 0, 0, 0, 0, 0, white, {500, 127}},
        {0, 1, 60000, 0, 0, 0, 0, white, {1, 127}},
        // A depth wins over the clocks.
        {5, 0, 60000, 60000, 0, 0, 0, white, {unlimited, 5}},
        {126, 0, 0, 0, 0, 0, 0, white, {unlimited, 126}},
        // Clock: increment plus a share of the time left.
        {0, 0, 60000, 1, 1000, 0, 0, white, {3000, 127}},
        {0, 0, 60000, 1, 1000, 0, 20, white, {4000, 127}},
        {0, 0, 1, 60000, 0, 1000, 20, black, {4000, 127}},
        {0, 0, 60000, 59000, 1000, 1000, -5, black, {1000 + 59000 / 30, 127}},
        // Only the opponent's clock: the floor of 100 ms.
        {0, 0, 1000, 0, 0, 0, 0, black, {100, 127}},
        {0, 0, 2000, 0, 0, 0, 0, white, {100, 127}},
        {127, 0, 0, 300000, 0, 0, 0, black, {10000, 127}},
        // Never more than a quarter of the own clock less a reserve: the
        // floor of 100 ms and an increment larger than the time left would
        // overstep it, and a floor spent on every move would drain a short
        // clock (2 s + 20 ms lost games on time that way).
        {0, 0, 40, 40, 0, 0, 0, white, {5, 127}},
        {0, 0, 100, 100, 0, 0, 0, black, {17, 127}},
        {0, 0, 500, 500, 2000, 2000, 0, white, {117, 127}},
        {0, 0, 800, 800, 20, 20, 0, white, {100, 127}},
        {0, 0, 300, 300, 20, 20, 0, black, {67, 127}},
        {0, 0, 1, 1, 0, 0, 0, white, {1, 127}},
        {0, 0, 150, 0, 0, 0, 0, white, {30, 127}},
        {0, 0, -50, 3000, 0, 0, 0, white, {1, 127}},
        // Sums beyond 32 bits do not wrap.
        {0, 0, INT32_MAX, 0, INT32_MAX, 0, 1, white, {(INT32_MAX - 30) / 4, 127}},
    };
    for (const Case& c : cases) {
        const SearchLimits got =
            compute_search_limits(c.depth, c.movetime, c.wtime, c.btime, c.winc, c.binc, c.movestogo, c.side);
        EXPECT_EQ(got.budget_ms, c.expected.budget_ms)
            << c.depth << " " << c.movetime << " " << c.wtime << " " << c.btime << " " << c.winc << " "
            << c.binc << " " << c.movestogo << " side " << int(c.side);
        EXPECT_EQ(got.depth_limit, c.expected.depth_limit) << c.depth;
    }
}

TEST(SearchLimits, AnalysisHasNoLimitButStop) {
    // "infinite" wins over every other limit on the line, whatever their
    // order; without it the other words decide as above.
    const std::pair<std::string, SearchLimits> cases[] = {
        {"go infinite", {UNTIL_STOPPED, 127}},
        {"go wtime 1000 btime 1000 infinite", {UNTIL_STOPPED, 127}},
        {"go infinite wtime 1000 btime 1000 winc 10 binc 10 movestogo 2", {UNTIL_STOPPED, 127}},
        {"go movetime 300 infinite", {UNTIL_STOPPED, 127}},
        {"go depth 3 infinite", {UNTIL_STOPPED, 127}},
        {"go infinite depth 3", {UNTIL_STOPPED, 127}},
        {"go wtime 1000 btime 1000", {100, 127}},
        {"go depth 3", {UNLIMITED_BUDGET_MS, 3}},
        {"go", {UNLIMITED_BUDGET_MS, 127}},
    };
    for (const auto& [line, expected] : cases) {
        const SearchLimits got = go_search_limits(parse_go_line(line), white);
        EXPECT_EQ(got.budget_ms, expected.budget_ms) << line;
        EXPECT_EQ(got.depth_limit, expected.depth_limit) << line;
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
    const std::pair<int, std::string> cases[] = {
        {0, " cp 0"},          {-35, " cp -35"},     {31871, " cp 31871"}, {-31871, " cp -31871"},
        {31872, " mate 64"},   {31996, " mate 2"},   {31997, " mate 1"},   {31998, " mate 1"},
        {-31996, " mate -2"},  {-31997, " mate -1"}, {-31998, " mate -1"}, {-31999, " mate 0"},
        {-31872, " mate -64"},
    };
    for (const auto& [score, text] : cases) EXPECT_EQ(score_text(score), text) << score;
    // The field says "mate" exactly where the search's threshold does.
    for (int score = mate_bound - 3; score <= mate_bound + 3; ++score)
        for (const int signed_score : {score, -score})
            EXPECT_EQ(score_text(signed_score).starts_with(" mate "), is_mate_score(signed_score))
                << signed_score;
}

}  // namespace
