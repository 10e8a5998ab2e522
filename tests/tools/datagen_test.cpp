#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "core/movegen.h"
#include "core/notation.h"
#include "core/position.h"
#include "search/random_start.h"
#include "search/score.h"
#include "search/search.h"
#include "search/tt.h"
#include "tests/child_process.h"
#include "tests/test_helpers.h"
#include "tools/datafile/replay.h"
#include "tools/datagen/selfplay.h"

using namespace datagen;
using datafile::GameRecord;

namespace {

class SelfPlay : public testing::Test {
protected:
    static void SetUpTestSuite() { initialise_selfplay(4); }

    // Small, quick games.
    static SelfPlaySettings quick() {
        SelfPlaySettings s;
        s.nodes = 400;
        s.max_plies = 60;
        s.start.balance_nodes = 300;
        return s;
    }
};

const std::vector<std::string> OPENINGS = {
    "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
    "rnbqkb1r/pppp1ppp/5n2/4p3/2P5/2N5/PP1PPPPP/R1BQKBNR w KQkq - 2 3",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
};

std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("quillfen_datagen_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

}  // namespace

TEST_F(SelfPlay, GamesAreReproducibleLegalAndFlaggedAsIntended) {
    std::mt19937_64 first(7), second(7);
    for (int g = 0; g < 3; ++g) {
        const GameRecord a = play_game(test_state(), OPENINGS, quick(), first);
        const GameRecord b = play_game(test_state(), OPENINGS, quick(), second);
        ASSERT_EQ(a, b) << "game " << g;
        ASSERT_FALSE(a.moves.empty());

        int flagged = 0;
        std::string error;
        ASSERT_TRUE(replay_game(
            a,
            [&](const Position& pos, int, const datafile::MoveEntry& e) {
                const bool expected = pos.state->checkers == 0 && !is_capture(e.move) &&
                                      !is_promotion(e.move) && !is_mate_score(e.score);
                EXPECT_EQ(e.train, expected);
                flagged += e.train;
            },
            true, &error))
            << error;
        EXPECT_GT(flagged, 0);
        // The last stored move leads to the end the record names.
        if (a.termination == datafile::end_checkmate) {
            MoveList legal;
            EXPECT_EQ(generate_legal(position, legal).count(), 0);
            EXPECT_NE(position.state->checkers, 0u);
        }
    }
}

TEST_F(SelfPlay, GameEndsAreRecognised) {
    SelfPlaySettings s = quick();
    s.start.random_plies = 0;
    s.start.balance_limit = 0;
    const struct {
        const char* start;
        uint8_t result, termination;
        size_t max_moves;
    } cases[] = {
        // White mates at once (Qh7-b7 or Qa7... the search finds one).
        {"k7/7Q/1K6/8/8/8/8/8 w - - 0 1", datafile::white_wins, datafile::end_checkmate, 1},
        {"8/8/8/3k4/8/8/3K4/8 w - - 0 1", datafile::draw, datafile::end_insufficient_material, 0},
        {"8/8/8/3k4/8/8/3KN3/8 b - - 0 1", datafile::draw, datafile::end_insufficient_material, 0},
        // The 100th reversible ply is reached after one move.
        {"8/8/3k4/8/8/3K4/8/7R w - - 99 1", datafile::draw, datafile::end_fifty_moves, 1},
    };
    for (const auto& c : cases) {
        std::mt19937_64 rng(1);
        const GameRecord game = play_game(test_state(), {c.start}, s, rng);
        EXPECT_EQ(game.result, c.result) << c.start;
        EXPECT_EQ(game.termination, c.termination) << c.start;
        EXPECT_LE(game.moves.size(), c.max_moves) << c.start;
    }

    // A queen up: the win is adjudicated after win_plies decisive scores.
    s.win_plies = 4;
    s.win_score = 600;
    std::mt19937_64 rng(1);
    const GameRecord won = play_game(test_state(), {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1"}, s, rng);
    EXPECT_EQ(won.result, datafile::white_wins);
    EXPECT_TRUE(won.termination == datafile::end_adjudicated_win ||
                won.termination == datafile::end_checkmate);
    if (won.termination == datafile::end_adjudicated_win) {
        EXPECT_EQ(won.moves.size(), 4u);
    }

    // Level scores late in the game: a draw by adjudication. How level a
    // network finds this symmetric pawn ending depends on the network, so
    // the band is wide; what is tested is the rule, not the evaluation.
    s.draw_plies = 4;
    s.draw_score = 300;
    s.draw_from_ply = 6;
    const GameRecord drawn = play_game(test_state(), {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1"}, s, rng);
    EXPECT_EQ(drawn.result, datafile::draw);
    EXPECT_EQ(drawn.termination, datafile::end_adjudicated_draw);
    EXPECT_GE(drawn.moves.size(), 6u);
}

TEST_F(SelfPlay, NoIterationStartsPastTheSoftLimitOrPredictedPastTheCap) {
    // From the same fresh tables, the search is the same up to where it
    // stops, so a depth-d search's nodes are the nodes spent once iteration d
    // of any deeper search completes. The hard cap is checked on entry to the
    // main search only, not in quiescence, so a cap equal to an iteration's
    // total may or may not cut it (that depends on which kind of node comes
    // last, hence on the network): the caps below lie either above an
    // iteration's total or well inside the next iteration.
    const auto search_fresh = [](uint32_t soft, uint32_t hard, int depth, uint32_t growth_percent = 0) {
        EXPECT_EQ(set_from_fen(position, game_history, OPENINGS[0]), 0);
        tt_clear();
        clear_history_tables(test_state().history);
        return search_move(test_state(), {hard, soft, growth_percent, depth});
    };
    MoveSearch by_depth[8];
    for (int d = 1; d <= 7; ++d) {
        by_depth[d] = search_fresh(0, 0, d);
        ASSERT_EQ(by_depth[d].depth, d);
    }
    const uint32_t n5 = by_depth[5].nodes, n6 = by_depth[6].nodes, n7 = by_depth[7].nodes;
    ASSERT_LT(n5, n6);
    ASSERT_LT(n6, n7);
    const uint32_t inside6 = n5 + (n6 - n5) / 2, inside7 = n6 + (n7 - n6) / 2;

    const struct {
        uint32_t soft, hard;
        int depth;  // the completed depth expected
        const char* why;
    } cases[] = {
        {n5, 0, 5, "iteration 5 reaches the soft limit exactly"},
        {n5 + 1, 0, 6, "iteration 5 ends below the soft limit, so 6 starts"},
        {n5 + 1, inside6, 5, "iteration 6 starts and is cut at the hard cap"},
        {n5 + 1, n6 + 1, 6, "iteration 6 ends below the hard cap"},
        {0, inside6, 5, "no soft limit: only the cap"},
        {0, inside7, 6, "no soft limit: iteration 7 is cut"},
        {1, 0, 1, "the first iteration always completes"},
    };
    for (const auto& c : cases) {
        const MoveSearch got = search_fresh(c.soft, c.hard, 64);
        EXPECT_EQ(got.depth, c.depth) << c.why;
        EXPECT_EQ(got.move, by_depth[c.depth].move) << c.why;
        EXPECT_EQ(got.score, by_depth[c.depth].score) << c.why;
        if (c.hard == 0) {
            EXPECT_EQ(got.nodes, by_depth[c.depth].nodes) << c.why;
        }
    }

    // The predicted cost: after iteration d, the search stops when d's own
    // nodes grown by the percentage would carry it past the cap; otherwise
    // d + 1 runs and completes only when it ends below the cap.
    const auto expected_depth = [&](uint32_t hard, uint32_t percent) {
        for (int d = 1; d < 7; ++d) {
            const uint64_t cost = by_depth[d].nodes - (d > 1 ? by_depth[d - 1].nodes : 0);
            if (by_depth[d].nodes + cost * percent / 100 > hard) return d;
            if (by_depth[d + 1].nodes >= hard) return d;
        }
        return 7;
    };
    // A small percentage almost never predicts a stop, so the cap decides
    // alone; the larger ones stop earlier. Together they reach both sides of
    // the rule whatever the network's tree sizes are.
    std::set<int> depths_seen;
    for (const uint32_t percent : {10u, 100u, 150u, 250u}) {
        for (const uint32_t hard : {n5 + 1, inside6, n6 + 1, inside7}) {
            const int expected = expected_depth(hard, percent);
            const MoveSearch got = search_fresh(0, hard, 64, percent);
            EXPECT_EQ(got.depth, expected) << "cap " << hard << ", growth " << percent << "%";
            EXPECT_EQ(got.move, by_depth[expected].move) << "cap " << hard << ", growth " << percent << "%";
            depths_seen.insert(expected);
        }
    }
    // The table reaches both sides of the rule, not only one depth.
    EXPECT_GE(depths_seen.size(), 2u);
}

TEST_F(SelfPlay, AMoveWhoseSearchCompletedNoIterationIsNoTrainingPosition) {
    // Three nodes end every search inside its first iteration: the moves
    // are played (the first legal one) with a score that means nothing.
    SelfPlaySettings s = quick();
    s.nodes = 3;
    s.max_plies = 12;
    std::mt19937_64 rng(2);
    const GameRecord game = play_game(test_state(), OPENINGS, s, rng);
    ASSERT_EQ(game.moves.size(), 12u);
    for (const datafile::MoveEntry& e : game.moves) {
        EXPECT_FALSE(e.train);
        EXPECT_EQ(e.score, 0);
    }
}

// The generator seeds of a run's streams (datagen's workers, "genfens"):
// fixed for good, since the starts and so every game file depend on them.
TEST(FischerRandomStarts, ArrangementsByIndex) {
    struct Row {
        int white, black;
        const char* fen;
    };
    const Row rows[] = {
        {518, 518, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {0, 0, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1"},
        {959, 959, "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1"},
        {1, 100, "qbbnrnkr/pppppppp/8/8/8/8/PPPPPPPP/BQNBNRKR w KQkq - 0 1"},
    };
    for (const Row& row : rows) EXPECT_EQ(fischer_random_fen(row.white, row.black), row.fen);
}

// --chess960: the starts are Fischer random arrangements (the same for both
// sides, or for dfrc each side's own), all four rights kept, and the games
// replay from the stored start with their castling moves.
TEST_F(SelfPlay, FischerRandomStartsReplayWithTheirCastling) {
    for (const StartVariant variant : {StartVariant::fischer_random, StartVariant::double_fischer_random}) {
        SelfPlaySettings settings = quick();
        settings.start.variant = variant;
        settings.start.random_plies = 0;
        settings.start.balance_limit = 0;
        std::mt19937_64 rng(11);
        std::set<std::string> starts;
        int castlings = 0, different_sides = 0;
        for (int g = 0; g < 12; ++g) {
            const GameRecord game = play_game(test_state(), {}, settings, rng);
            const std::string fen = datafile::packed_to_fen(game.start);
            starts.insert(fen);
            std::string white_rank = fen.substr(fen.find(' ') - 8, 8), black_rank = fen.substr(0, 8);
            for (char& c : black_rank) c = char(c - 'a' + 'A');
            different_sides += white_rank != black_rank;
            EXPECT_EQ(fen.substr(fen.find(' '), 7), " w KQkq") << fen;
            std::string error;
            ASSERT_TRUE(replay_game(
                game,
                [&](const Position&, int, const datafile::MoveEntry& e) { castlings += is_castling(e.move); },
                true, &error))
                << fen << ": " << error;
        }
        EXPECT_GT(starts.size(), 10u);
        EXPECT_GT(castlings, 0);
        if (variant == StartVariant::fischer_random)
            EXPECT_EQ(different_sides, 0);
        else
            EXPECT_GT(different_sides, 0);
    }
}

TEST(SelfPlaySeeds, StreamSeedsAreFixed) {
    struct Row {
        uint64_t seed;
        int stream;
        uint64_t expected;
    };
    const Row rows[] = {
        {0, 0, 0x5692161D100B05E5ULL},
        {5, 0, 0x71BB54D8D101B5B9ULL},
        {5, 1, 0x4FC446B53F17FB29ULL},
        {~0ULL, 3, 0xE3489983F7C9F2B4ULL},
    };
    for (const Row& r : rows)
        EXPECT_EQ(stream_seed(r.seed, r.stream), r.expected) << r.seed << " " << r.stream;
}

TEST_F(SelfPlay, NoBalanceNodesMeansNoQuickSearch) {
    // A queen up: every quick search would reject it, so without one the
    // first draw is taken, and no node is spent.
    const std::vector<std::string> lopsided = {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"};
    StartRules rules;
    rules.random_plies = 2;
    rules.balance_nodes = 0;
    std::mt19937_64 rng(4);
    const StartDraw draw = draw_random_start(test_state(), lopsided, rules, rng);
    EXPECT_EQ(draw.attempts, 1);
    EXPECT_EQ(draw.nodes, 0u);
}

// ---------------------------------------------------------------- the program

// The FENs that the engine's "genfens" prints, run as OpenBench runs it.
std::vector<std::string> genfens(const std::string& words) {
    const ProgramOutcome engine = run_program({QUILLFEN_ENGINE, "genfens " + words, "quit"});
    EXPECT_EQ(engine.status, 0) << words << "\n" << engine.err;
    std::vector<std::string> fens;
    for (const std::string& line : lines_of(engine.out))
        if (line.rfind("info string genfens ", 0) == 0) fens.push_back(line.substr(20));
    return fens;
}

// FEN fields one to five: the move number is not stored in a game file.
std::string without_move_number(const std::string& fen) { return fen.substr(0, fen.rfind(' ')); }

TEST(DatagenProgram, GenfensPrintsTheStartsOfItsGames) {
    const std::string folder = temp_path("starts");
    std::filesystem::create_directories(folder);
    const std::string book = folder + "/book.epd";
    {
        std::ofstream out(book);
        for (const std::string& line : OPENINGS) out << line << "\n";
    }
    // With a book, and without one in a folder where no default book lies.
    for (const bool with_book : {true, false}) {
        const std::string out = folder + "/games.qfg";
        std::vector<std::string> words = {
            QUILLFEN_DATAGEN, "--games", "6",           "--workers", "1",     "--seed", "77",
            "--nodes",        "300",     "--max-plies", "1",         "--out", out};
        if (with_book) words.insert(words.end(), {"--openings", book});
        const ProgramOutcome o = run_program(words, folder);
        ASSERT_EQ(o.status, 0) << o.err;

        std::vector<std::string> starts;
        datafile::GameReader reader;
        ASSERT_TRUE(reader.open(out));
        for (GameRecord game; reader.next(game);) starts.push_back(datafile::packed_to_fen(game.start));
        ASSERT_EQ(starts.size(), 6u);

        const std::vector<std::string> fens = genfens("6 seed 77 book " + (with_book ? book : "None"));
        ASSERT_EQ(fens.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(without_move_number(fens[i]), without_move_number(starts[i]))
                << (with_book ? "book" : "none");
        std::filesystem::remove(out);
    }
    std::filesystem::remove_all(folder);
}

TEST(DatagenProgram, AFailedRunLeavesNoFileAndOneErrorLine) {
    const std::string folder = temp_path("failed");
    std::filesystem::create_directories(folder);
    // White is a queen up: a position to play from, which every balance
    // search refuses, so that the games fail once they begin.
    const std::string book = folder + "/lopsided.epd";
    std::ofstream(book) << "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n";
    for (const char* workers : {"1", "2"}) {
        const std::string out = folder + "/games.qfg";
        const ProgramOutcome o =
            run_program({QUILLFEN_DATAGEN, "--games", "4", "--workers", workers, "--openings", book,
                         "--random-plies", "0", "--balance", "50", "--balance-nodes", "200", "--out", out},
                        folder);
        EXPECT_EQ(o.status, 1) << workers << " workers\n" << o.err;
        size_t error_lines = 0;
        std::istringstream lines(o.err);
        for (std::string line; std::getline(lines, line);)
            if (line.find("error") != std::string::npos) {
                ++error_lines;
                EXPECT_NE(line.find("no playable start position"), std::string::npos) << line;
            }
        EXPECT_EQ(error_lines, 1u) << workers << " workers\n" << o.err;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1)
            << "only the book is left";
    }
    std::filesystem::remove_all(folder);
}

TEST(DatagenProgram, WorkersWriteTheSameFileEveryTime) {
    const std::string openings = temp_path("openings.epd"), a = temp_path("a.qfg"), b = temp_path("b.qfg");
    {
        std::ofstream out(openings);
        for (const std::string& line : OPENINGS) out << line << "\n";
    }
    for (const std::string& out : {a, b}) {
        std::vector<std::string> words = {QUILLFEN_DATAGEN, "--games", "5", "--workers", "2",
                                          "--nodes",        "300"};
        words.insert(words.end(),
                     {"--max-plies", "30", "--balance-nodes", "0", "--balance", "0", "--hash", "2"});
        words.insert(words.end(), {"--seed", "3", "--openings", openings, "--out", out});
        const ProgramOutcome run = run_program(words);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(a + ".part0"));

    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    const std::string bytes_a((std::istreambuf_iterator<char>(fa)), {}),
        bytes_b((std::istreambuf_iterator<char>(fb)), {});
    EXPECT_EQ(bytes_a, bytes_b);

    datafile::GameReader reader;
    ASSERT_TRUE(reader.open(a));
    GameRecord game;
    int games = 0;
    while (reader.next(game)) ++games;
    EXPECT_EQ(reader.error(), "");
    EXPECT_EQ(games, 5);
    for (const std::string& f : {openings, a, b}) std::filesystem::remove(f);
}
