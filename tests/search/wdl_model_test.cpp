// The win/draw/loss model and the printed scale it gives the search's
// scores: a printed 100 is an even chance of winning, the chances and the
// printed figure move with the score, mates are certain, and the printed
// figure maps back to the search's score.
#include "search/wdl_model.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/test_helpers.h"

namespace {

TEST(WdlModel, CountsMaterialWithinTheFittedRange) {
    const std::pair<const char*, int> rows[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 78},
        {"r1bqk2r/pp3ppp/2n2n2/3p4/3P4/2N2N2/PP3PPP/R1BQK2R w KQkq - 0 9", 68},  // a bishop gone
        {"4k3/pp6/8/8/8/8/PP6/R2QK2R w KQ - 0 1", 23},  // pawns, rooks, a queen
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", WDL_MATERIAL_MIN},  // bare kings
        {"4k3/8/8/8/8/8/4P3/R3K3 w Q - 0 1", WDL_MATERIAL_MIN},  // 6: below the range
        // Every pawn of one side promoted to a queen: more than the start position's.
        {"rnbqkbnr/pppppppp/8/8/8/8/QQQQQQQQ/RNBQKBNR w KQkq - 0 1", WDL_MATERIAL_MAX},
    };
    for (const auto& [fen, material] : rows) {
        test_helpers::set_position(fen);
        EXPECT_EQ(wdl_material(position), material) << fen;
    }
}

// A refit that bends a or b below zero anywhere in the range would give
// negative draw chances or reversed scores.
TEST(WdlModel, ScaleAndSpreadArePositiveOverTheRange) {
    for (int material = WDL_MATERIAL_MIN; material <= WDL_MATERIAL_MAX; ++material) {
        EXPECT_GT(wdl_a(material), 0.0) << material;
        EXPECT_GT(wdl_b(material), 0.0) << material;
    }
    // Outside the range the ends hold.
    EXPECT_EQ(wdl_a(0), wdl_a(WDL_MATERIAL_MIN));
    EXPECT_EQ(wdl_a(200), wdl_a(WDL_MATERIAL_MAX));
}

TEST(WdlModel, PrintedHundredIsAnEvenChanceOfWinning) {
    for (int material = WDL_MATERIAL_MIN; material <= WDL_MATERIAL_MAX; ++material) {
        const int score = internal_centipawns(100, material);
        EXPECT_EQ(printed_centipawns(score, material), 100) << material;
        EXPECT_NEAR(score_wdl(score, material).win, 500, 1) << material;
        EXPECT_NEAR(score_wdl(-score, material).loss, 500, 1) << material;
    }
}

TEST(WdlModel, ChancesAndPrintedScoreMoveWithTheScore) {
    for (const int material : {WDL_MATERIAL_MIN, 30, 45, WDL_MATERIAL_REFERENCE, 70, WDL_MATERIAL_MAX}) {
        Wdl previous = score_wdl(-mate_bound, material);
        int previous_printed = printed_centipawns(-mate_bound, material);
        for (int score = -mate_bound; score <= mate_bound; score += score > -3000 && score < 3000 ? 1 : 97) {
            const Wdl wdl = score_wdl(score, material);
            ASSERT_EQ(wdl.win + wdl.draw + wdl.loss, 1000) << material << " " << score;
            ASSERT_GE(wdl.win, 0) << material << " " << score;
            ASSERT_GE(wdl.draw, 0) << material << " " << score;
            ASSERT_GE(wdl.loss, 0) << material << " " << score;
            ASSERT_GE(wdl.win, previous.win) << material << " " << score;
            ASSERT_LE(wdl.loss, previous.loss) << material << " " << score;
            // One side's view is the other's turned round.
            const Wdl other = score_wdl(-score, material);
            ASSERT_EQ(other.win, wdl.loss) << material << " " << score;
            ASSERT_EQ(other.loss, wdl.win) << material << " " << score;
            const int printed = printed_centipawns(score, material);
            ASSERT_GE(printed, previous_printed) << material << " " << score;
            ASSERT_EQ(printed_centipawns(-score, material), -printed) << material << " " << score;
            previous = wdl;
            previous_printed = printed;
        }
        EXPECT_EQ(printed_centipawns(0, material), 0);
    }
}

TEST(WdlModel, MatesAreCertain) {
    for (const int material : {WDL_MATERIAL_MIN, WDL_MATERIAL_REFERENCE, WDL_MATERIAL_MAX}) {
        for (const int score : {mate_score - 1, mate_score - 40, mate_bound + 1}) {
            const Wdl win = score_wdl(score, material);
            EXPECT_EQ(win.win, 1000) << score;
            EXPECT_EQ(win.draw + win.loss, 0) << score;
            const Wdl loss = score_wdl(-score, material);
            EXPECT_EQ(loss.loss, 1000) << -score;
            EXPECT_EQ(loss.win + loss.draw, 0) << -score;
        }
        EXPECT_EQ(score_wdl(-mate_score, material).loss, 1000);
    }
}

// From the printed figure back to the search's score: exact where the
// printed scale is the coarser one (a > 100: every figure has a score of its
// own), and within half a printed step the other way.
TEST(WdlModel, PrintedFiguresMapBackToTheSearchScale) {
    for (int material = WDL_MATERIAL_MIN; material <= WDL_MATERIAL_MAX; ++material) {
        const double a = wdl_a(material);
        for (int score = -5000; score <= 5000; ++score) {
            const int printed = printed_centipawns(score, material);
            ASSERT_LE(std::abs(internal_centipawns(printed, material) - score), a / 200 + 0.5)
                << material << " " << score;
            if (a > 100) {
                ASSERT_EQ(printed_centipawns(internal_centipawns(score, material), material), score)
                    << material << " printed " << score;
            }
        }
    }
    // A figure far beyond every search score reads as a mate score, never wraps.
    for (const int printed : {1000000, 2000000000}) {
        EXPECT_TRUE(is_mating_score(internal_centipawns(printed, WDL_MATERIAL_MIN))) << printed;
        EXPECT_TRUE(is_mated_score(internal_centipawns(-printed, WDL_MATERIAL_MAX))) << printed;
    }
}

}  // namespace
