// History gravity, whole-table halving, the quiet update across four tables,
// correction keys and the clamped correction update.
#include "search/history.h"

#include <gtest/gtest.h>

#include "tests/search/search_helpers.h"
#include "tests/test_helpers.h"

namespace {

// The tests drive the history tables through their update functions and check exact integers, so
// rounding and the order of steps matter as much as direction. Each test starts from fresh search
// state, the start position and a reset stack, then plants the entries it needs. A bonus B moves
// an entry by B minus entry * B / limit, with limit 32000 for captures and 8000 for quiet moves,
// while correction entries blend toward a score difference instead.
struct HistoryTest : testing::Test {
    void SetUp() override {
        search_test::fresh_search_state();
        test_helpers::set_position("startpos");
        // 0xFFFF is the value that stands for a null move in cont_index, so a test that sets no
        // previous move leaves the continuation tables out of its result.
        for (int i = 0; i < SEARCH_STACK_SIZE; ++i) stack[i] = {0xFFFF, int16_t(no_eval), 0};
    }
    SearchStackEntry stack[SEARCH_STACK_SIZE];
};

TEST_F(HistoryTest, RewardedCaptureReachingTheLimitHalvesTheWholeTable) {
    // Rook takes queen on d5 at depth 1: B = 100, 31999 + 100 - 99 = 32000.
    capture_history[white][rook][queen][27] = 31999;
    capture_history[white][knight][pawn][10] = 1001;
    capture_history[black][queen][bishop][63] = -1001;  // other side halves too
    const CaptureTried tried[] = {{bishop, knight, 27}};
    capture_history[white][bishop][knight][27] = -31999;  // penalised to -32000: no halving by itself
    // The victim is passed as a coloured piece, but the table is indexed by its type, so
    // black_queen lands in the [queen] column.
    update_capture_history(tried, 1, white, rook, black_queen, 27, 1);
    EXPECT_EQ(capture_history[white][rook][queen][27], 16000);
    EXPECT_EQ(capture_history[white][knight][pawn][10], 500);
    // An arithmetic shift gives -501 here, where a division by 2 would give -500.
    EXPECT_EQ(capture_history[black][queen][bishop][63], -501);  // rounds toward minus infinity
    // The penalty has to land before the halving: -31999 - 100 + 99 = -32000, then -16000. Halving
    // first would give -16000 - 100 + 50 = -16050.
    EXPECT_EQ(capture_history[white][bishop][knight][27], -16000);
}

TEST_F(HistoryTest, PenaltyAloneNeverHalves) {
    capture_history[white][bishop][knight][27] = -31999;
    capture_history[white][knight][pawn][10] = 1001;
    const CaptureTried tried[] = {{bishop, knight, 27}};
    update_capture_history(tried, 1, white, pawn, black_pawn, 36, 1);
    // The negative limit is a resting point: another penalty of 100 would be cancelled by the
    // gravity term of 100. Halving is therefore tied to the rewarded entry.
    EXPECT_EQ(capture_history[white][bishop][knight][27], -32000);
    EXPECT_EQ(capture_history[white][pawn][pawn][36], 100);
    EXPECT_EQ(capture_history[white][knight][pawn][10], 1001);
}

TEST_F(HistoryTest, EnPassantIsRecordedAsAPawnCapture) {
    // Square 44 is e3, which is empty on the board set up here, so the victim has to come from the
    // argument and not from the target square. With no tried captures the list may be null.
    update_capture_history(nullptr, 0, black, pawn, white_pawn, 44, 3);
    EXPECT_EQ(capture_history[black][pawn][pawn][44], 300);
}

TEST_F(HistoryTest, QuietUpdateAtDepthFour) {
    const Move best = match_move_text("g1f3"), tried_move = match_move_text("e2e4");
    butterfly_history[white][62][45] = 4000;
    stack[10].cont_index = 0xFFFF;  // reached by a null move
    stack[9].cont_index = uint16_t(pawn * 64 + 28);  // our own previous move: pawn to e5
    // With stack[11] as the current entry, stack[10] is one ply back and stack[9] two, which
    // select the first and second continuation tables.
    update_quiet_histories(4, best, &stack[11], &tried_move, 1);

    EXPECT_EQ(butterfly_history[white][62][45], 4044);  // 4000 + 88 - 44
    EXPECT_EQ(butterfly_history[white][52][36], -88);
    EXPECT_EQ(piece_to_history[white][knight][45], 88);
    EXPECT_EQ(piece_to_history[white][pawn][36], -88);
    // One ply back was a null move: the first continuation table is untouched.
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 64; ++s) EXPECT_EQ(continuation_history_1[white][0][0][t][s], 0);
    // The best move and the tried move share the row of the same earlier move, pawn to e5, and
    // differ in their own piece and target.
    EXPECT_EQ(continuation_history_2[white][pawn][28][knight][45], 88);
    EXPECT_EQ(continuation_history_2[white][pawn][28][pawn][36], -88);
}

TEST_F(HistoryTest, RewardComesBeforeThePenaltyOnASharedEntry) {
    // Two knights reaching d2 share the piece-to entry [knight][d2].
    test_helpers::set_position("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1");
    const Move best = match_move_text("b1d2"), tried_move = match_move_text("f1d2");
    // A move of 0 would send the updates to entries other than the ones checked below, so the test
    // stops here.
    ASSERT_NE(best, 0);
    ASSERT_NE(tried_move, 0);
    piece_to_history[white][knight][51] = 4000;
    update_quiet_histories(4, best, &stack[11], &tried_move, 1);  // B = 88
    // Reward first: 4000 -> 4044, then the penalty: 4044 - 88 - 44 = 3912
    // (penalty first would give 3914).
    EXPECT_EQ(piece_to_history[white][knight][51], 3912);
    // Butterfly entries are keyed by from and to squares, so the two knights stay apart here and
    // the order of updates does not show.
    EXPECT_EQ(butterfly_history[white][57][51], 88);
    EXPECT_EQ(butterfly_history[white][61][51], -88);
}

TEST_F(HistoryTest, ButterflyHalvesOnlyWhenTheRewardedEntryPassesTheLimit) {
    const Move best = match_move_text("g1f3");
    butterfly_history[white][62][45] = 7990;
    butterfly_history[black][12][28] = 301;
    update_quiet_histories(1, best, &stack[11], nullptr, 0);  // 7990 + 13 - 12 = 7991
    EXPECT_EQ(butterfly_history[white][62][45], 7991);
    EXPECT_EQ(butterfly_history[black][12][28], 301);
    butterfly_history[white][62][45] = 7998;  // + 13 - 12 = 7999: still not above
    update_quiet_histories(1, best, &stack[11], nullptr, 0);
    EXPECT_EQ(butterfly_history[white][62][45], 7999);
    // 7999 * 13 / 8000 truncates to 12, so the entry still gains 1 and can step past 7999 instead
    // of stalling below the limit.
    update_quiet_histories(1, best, &stack[11], nullptr, 0);  // 8000 > 7999: halve
    EXPECT_EQ(butterfly_history[white][62][45], 4000);
    EXPECT_EQ(butterfly_history[black][12][28], 150);
}

TEST_F(HistoryTest, CorrectionKeysOfTheStartPosition) {
    // The keys are occupancy bits of squares 0 to 13 (a8 to f7). Black pawns on a7 to f7 set bits
    // 8 to 13, giving 0x3F00; the knights and bishops set bits 1, 2, 5 and 6; the rooks and queen
    // set bits 0, 3 and 7, with the king on bit 4 left out.
    EXPECT_EQ(pawn_correction_key(), 0x3F00);
    EXPECT_EQ(minor_correction_key(), 0x0066);
    EXPECT_EQ(major_correction_key(), 0x0089);
    // A move far from a8..f7 changes no key.
    test_helpers::set_position("startpos", "e2e4");
    EXPECT_EQ(pawn_correction_key(), 0x3F00);
    EXPECT_EQ(minor_correction_key(), 0x0066);
}

TEST_F(HistoryTest, CorrectionMovesTowardTheDifferenceAndClamps) {
    const int pawn_key = pawn_correction_key(), minor_key = minor_correction_key(),
              major_key = major_correction_key();
    update_correction_history(15, 100);
    EXPECT_EQ(correction_history_pawn[white][pawn_key], 1600);
    // The weight is depth + 1 but stops at 16, so depth 20 counts like depth 15: 1600 * 240 / 256
    // + 100 * 16 = 3100.
    update_correction_history(20, 100);
    EXPECT_EQ(correction_history_pawn[white][pawn_key], 3100);
    EXPECT_EQ(correction_history_minor[white][minor_key], 3100);
    EXPECT_EQ(correction_history_major[white][major_key], 3100);
    // Entries are stored at 256 times the evaluation scale, so three tables at 3100 add about 12.1
    // each, 36 after truncation.
    EXPECT_EQ(corrected_eval(10), 10 + 36);
    EXPECT_EQ(correction_history_pawn[black][pawn_key], 0);  // only the side to move

    update_correction_history(15, 3000);  // quotient far above the limit
    EXPECT_EQ(correction_history_pawn[white][pawn_key], 8192);
    update_correction_history(15, -3000);
    update_correction_history(15, -3000);
    update_correction_history(15, -3000);
    // One update already goes from 8192 to 7680 - 48000 and clamps; the repeats show that the
    // entry stays at the bound. Three tables at -32 each give the -96 below.
    EXPECT_EQ(correction_history_pawn[white][pawn_key], -8192);
    EXPECT_EQ(corrected_eval(0), -96);

    // Small weight at depth 0: w = 1.
    correction_history_minor[white][minor_key] = 0;
    update_correction_history(0, 100);
    EXPECT_EQ(correction_history_minor[white][minor_key], 100);
}

TEST_F(HistoryTest, ClearZeroesEveryTable) {
    // The marks use high indices in some tables and index 0 in others, so a clear that missed one
    // colour or the end of a table would leave a 9 behind. 16383 is the largest 14-bit correction
    // key.
    capture_history[1][5][4][63] = 9;
    butterfly_history[1][63][63] = 9;
    piece_to_history[1][5][63] = 9;
    continuation_history_1[1][5][63][5][63] = 9;
    continuation_history_2[0][0][0][0][0] = 9;
    correction_history_pawn[1][16383] = 9;
    correction_history_minor[0][0] = 9;
    correction_history_major[1][5] = 9;
    killer_moves[127][1] = 9;
    clear_search_tables();
    EXPECT_EQ(capture_history[1][5][4][63], 0);
    EXPECT_EQ(butterfly_history[1][63][63], 0);
    EXPECT_EQ(piece_to_history[1][5][63], 0);
    EXPECT_EQ(continuation_history_1[1][5][63][5][63], 0);
    EXPECT_EQ(continuation_history_2[0][0][0][0][0], 0);
    EXPECT_EQ(correction_history_pawn[1][16383], 0);
    EXPECT_EQ(correction_history_minor[0][0], 0);
    EXPECT_EQ(correction_history_major[1][5], 0);
    EXPECT_EQ(killer_moves[127][1], 0);
}

}  // namespace
