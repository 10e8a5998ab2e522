// What the constructed bootstrap network (tools/netbuild) must evaluate. The
// network tests link the constructed block whatever network the engine embeds.
#include <gtest/gtest.h>

#include <string>

#include "tests/nnue/nnue_test_support.h"
#include "tests/test_helpers.h"

using namespace nnue_test;
using test_helpers::set_position;

namespace {

int eval_of(const std::string& fen) {
    set_position(fen);
    return evaluate(position, accumulators);
}

// netbuild gives every output bucket the same bias, 20 centipawns for the
// side to move (816 * 400 / 16320): this executable must embed its block.
TEST(BootstrapNetwork, IsTheConstructedBlock) {
    for (int16_t b : quillfen_network_blob.output_biases) ASSERT_EQ(b, 816);
}

TEST(BootstrapNetwork, MaterialAndPlacement) {
    struct Case {
        const char* what;
        const char* fen;
        int low, high;
    };
    const Case cases[] = {
        {"start position", "startpos", 15, 30},
        {"start position, black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 15, 30},
        {"queen up", "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 850, 960},
        {"queen down", "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -960, -850},
        {"pawn up", "rnbqkbnr/pppp1ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 80, 140},
        {"pawn down", "rnbqkbnr/pppp1ppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", -140, -60},
        {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 10, 30},
    };
    for (const Case& c : cases) {
        const int eval = eval_of(c.fen);
        EXPECT_GE(eval, c.low) << c.what;
        EXPECT_LE(eval, c.high) << c.what;
    }
}

TEST(BootstrapNetwork, CentralKnightBeatsRimKnight) {
    const char* pairs[][2] = {
        {"4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", "4k3/8/8/N7/8/8/8/4K3 w - - 0 1"},
        {"r1bqkb1r/pppppppp/2n2n2/8/3N4/8/PPPPPPPP/RNBQKB1R w KQkq - 0 1",
         "r1bqkb1r/pppppppp/2n2n2/8/7N/8/PPPPPPPP/RNBQKB1R w KQkq - 0 1"},
        {"rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/7N/PPPPPPPP/RNBQKB1R w KQkq - 0 1"},
    };
    for (const auto& p : pairs) EXPECT_GT(eval_of(p[0]), eval_of(p[1]) + 15) << p[0];
}

TEST(BootstrapNetwork, KingSeeksShelterEarlyAndCentreLate) {
    // Middlegame (full board): a castled king beats one left in the centre.
    EXPECT_GT(eval_of("rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w - - 0 1"),
              eval_of("rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKR2 w - - 0 1"));
    // Endgame: a central king beats a cornered one.
    EXPECT_GT(eval_of("7k/8/8/8/3K4/8/5P2/8 w - - 0 1"), eval_of("7k/8/8/8/8/8/5P2/K7 w - - 0 1"));
}

// Sixteen pieces per side with the most material a side can have (nine
// queens): the construction keeps every linear pair inside 0..255, so one
// more queen still counts in full.
TEST(BootstrapNetwork, StaysLinearWithMaximalMaterial) {
    const int level = eval_of("rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1");
    const int queen_down = eval_of("rnbqkbnr/qqqqqqqq/8/8/8/8/QQQQQQQ1/RNBQKBNR w - - 0 1");
    EXPECT_GE(level - queen_down, 850);
    EXPECT_LE(level - queen_down, 960);
    const int queens_vs_pawns = eval_of("rnbqkbnr/pppppppp/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1");
    EXPECT_GE(queens_vs_pawns - level, 8 * 700);
}

}  // namespace
