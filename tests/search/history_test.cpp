// History gravity, whole-table halving, the quiet update across four tables,
// correction keys and the clamped correction update.
#include "search/history.h"

#include <gtest/gtest.h>

#include "tests/search/search_helpers.h"
#include "tests/test_helpers.h"

namespace {

// Checks the history and correction updates by planting values in the tables of the shared test
// state, running one or more updates and comparing exact integers. The fixture renews that state
// and the board before each test, so an entry a test does not plant starts at zero and the results
// can be worked out by hand. The board and the tables live outside the fixture; only the search
// stack is its own. Squares count from a8 = 0 to h1 = 63, so 27 is d5, 45 is f3 and 62 is g1.
struct HistoryTest : testing::Test {
    void SetUp() override {
        search_test::fresh_search_state();
        test_helpers::set_position("startpos");
        // With no_continuation in each entry, no earlier move is known, so continuation history
        // stays out of a test unless it sets cont_index itself.
        for (int i = 0; i < SEARCH_STACK_SIZE; ++i) stack[i] = {no_continuation, int16_t(no_eval), 0};
    }
    SearchStackEntry stack[SEARCH_STACK_SIZE];
};

TEST_F(HistoryTest, RewardedCaptureReachingTheLimitHalvesTheWholeTable) {
    // Rook takes queen on d5 at depth 1: B = 100, 31999 + 100 - 99 = 32000.
    test_state().history.capture[white][rook][queen][27] = 31999;
    // The odd witnesses 1001 and -1001 belong to captures not played here, so only a halving of
    // the whole table can change them, and they also show how it rounds.
    test_state().history.capture[white][knight][pawn][10] = 1001;
    test_state().history.capture[black][queen][bishop][63] = -1001;  // other side halves too
    const CaptureTried tried[] = {{bishop, knight, 27}};
    test_state().history.capture[white][bishop][knight][27] =
        -31999;  // penalised to -32000: no halving by itself
    update_capture_history(test_state().history, tried, 1, white, rook, black_queen, 27, 1);
    EXPECT_EQ(test_state().history.capture[white][rook][queen][27], 16000);
    EXPECT_EQ(test_state().history.capture[white][knight][pawn][10], 500);
    EXPECT_EQ(test_state().history.capture[black][queen][bishop][63], -501);  // rounds toward minus infinity
    // Pins the order: the penalty gives -32000 first, then the halving gives -16000. Halving first
    // would turn -31999 into -16000 and the penalty would then push it below that.
    EXPECT_EQ(test_state().history.capture[white][bishop][knight][27], -16000);
}

TEST_F(HistoryTest, PenaltyAloneNeverHalves) {
    test_state().history.capture[white][bishop][knight][27] = -31999;
    test_state().history.capture[white][knight][pawn][10] = 1001;
    const CaptureTried tried[] = {{bishop, knight, 27}};
    // The rewarded pawn capture starts at zero and reaches just 100, far from the limit, so the
    // large magnitude of the penalised bishop entry is the only thing that could set off a
    // halving.
    update_capture_history(test_state().history, tried, 1, white, pawn, black_pawn, 36, 1);
    EXPECT_EQ(test_state().history.capture[white][bishop][knight][27], -32000);
    EXPECT_EQ(test_state().history.capture[white][pawn][pawn][36], 100);
    EXPECT_EQ(test_state().history.capture[white][knight][pawn][10], 1001);
}

TEST_F(HistoryTest, EnPassantIsRecordedAsAPawnCapture) {
    // A null list is passed together with a count of 0. The bonus here is 300 at depth 3, and an
    // entry at zero has no gravity term to subtract.
    update_capture_history(test_state().history, nullptr, 0, black, pawn, white_pawn, 44, 3);
    EXPECT_EQ(test_state().history.capture[black][pawn][pawn][44], 300);
}

TEST_F(HistoryTest, TriedCapturesAreRecordedByCapturedType) {
    struct Row {
        Piece victim;
        bool en_passant;
        int recorded_type;  // -1: nothing recorded
        const char* why;
    };
    const Row rows[] = {
        {black_knight, false, knight, "a plain capture"},
        {black_queen, false, queen, "the most valuable victim"},
        {no_piece, true, pawn, "en passant: the target square is empty, a pawn is taken"},
        {no_piece, false, -1, "nothing taken (a promotion without capture)"},
        {black_king, false, -1, "a king has no capture column"},
    };
    for (const Row& r : rows) {
        // One slot is taken and one is free, so a correct append writes index 1 and leaves the
        // bishop entry alone.
        CaptureTried tried[2] = {{bishop, rook, 9}, {}};  // one capture already recorded
        int count = 1;
        record_tried_capture(tried, count, pawn, r.victim, 44, r.en_passant);
        EXPECT_EQ(tried[0].captured_type, rook) << r.why;
        if (r.recorded_type < 0) {
            EXPECT_EQ(count, 1) << r.why;
            // When nothing is recorded, the second slot holds no result to compare, so the row
            // ends after the count check.
            continue;
        }
        // Fatal on purpose: the checks below read the second slot, which means something only if
        // the count rose to 2.
        ASSERT_EQ(count, 2) << r.why;
        EXPECT_EQ(tried[1].mover_type, pawn) << r.why;
        EXPECT_EQ(tried[1].captured_type, r.recorded_type) << r.why;
        EXPECT_EQ(tried[1].to, 44) << r.why;
    }
}

TEST_F(HistoryTest, QuietUpdateAtDepthFour) {
    const Move best = match_move_text(position, "g1f3"), tried_move = match_move_text(position, "e2e4");
    // Starting at 4000, half of the butterfly range, makes the gravity term visible: it takes back
    // half of the bonus of 88. The other entries start at zero and move by the full 88.
    test_state().history.butterfly[white][62][45] = 4000;
    stack[10].cont_index = no_continuation;  // reached by a null move
    // A continuation index packs piece type and target square as type * 64 + square; 28 is e5. The
    // node under test is stack[11], so this entry lies two plies back and selects the [pawn][28]
    // block of continuation_2.
    stack[9].cont_index = uint16_t(pawn * 64 + 28);  // our own previous move: pawn to e5
    update_quiet_histories(test_state().history, position, 4, best, &stack[11], &tried_move, 1);

    EXPECT_EQ(test_state().history.butterfly[white][62][45], 4044);  // 4000 + 88 - 44
    EXPECT_EQ(test_state().history.butterfly[white][52][36], -88);
    EXPECT_EQ(test_state().history.piece_to[white][knight][45], 88);
    EXPECT_EQ(test_state().history.piece_to[white][pawn][36], -88);
    // One ply back was a null move: the first continuation table is untouched.
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 64; ++s) EXPECT_EQ(test_state().history.continuation_1[white][0][0][t][s], 0);
    EXPECT_EQ(test_state().history.continuation_2[white][pawn][28][knight][45], 88);
    EXPECT_EQ(test_state().history.continuation_2[white][pawn][28][pawn][36], -88);
}

TEST_F(HistoryTest, RewardComesBeforeThePenaltyOnASharedEntry) {
    // Two knights reaching d2 share the piece-to entry [knight][d2].
    test_helpers::set_position("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1");
    const Move best = match_move_text(position, "b1d2"), tried_move = match_move_text(position, "f1d2");
    // Stops the test if either move text finds no move, since the arithmetic below needs two real
    // knight moves.
    ASSERT_NE(best, 0);
    ASSERT_NE(tried_move, 0);
    test_state().history.piece_to[white][knight][51] = 4000;
    update_quiet_histories(test_state().history, position, 4, best, &stack[11], &tried_move, 1);  // B = 88
    // Reward first: 4000 -> 4044, then the penalty: 4044 - 88 - 44 = 3912
    // (penalty first would give 3914).
    EXPECT_EQ(test_state().history.piece_to[white][knight][51], 3912);
    // The knights start from different squares, b1 (57) and f1 (61), so their butterfly entries
    // are separate and show the plain reward and the plain penalty.
    EXPECT_EQ(test_state().history.butterfly[white][57][51], 88);
    EXPECT_EQ(test_state().history.butterfly[white][61][51], -88);
}

TEST_F(HistoryTest, ButterflyHalvesOnlyWhenTheRewardedEntryPassesTheLimit) {
    const Move best = match_move_text(position, "g1f3");
    test_state().history.butterfly[white][62][45] = 7990;
    // An odd witness on the other side's half of the table: it stays at 301 until the halving,
    // which rounds it down to 150.
    test_state().history.butterfly[black][12][28] = 301;
    update_quiet_histories(test_state().history, position, 1, best, &stack[11], nullptr,
                           0);  // 7990 + 13 - 12 = 7991
    EXPECT_EQ(test_state().history.butterfly[white][62][45], 7991);
    EXPECT_EQ(test_state().history.butterfly[black][12][28], 301);
    test_state().history.butterfly[white][62][45] = 7998;  // + 13 - 12 = 7999: still not above
    update_quiet_histories(test_state().history, position, 1, best, &stack[11], nullptr, 0);
    EXPECT_EQ(test_state().history.butterfly[white][62][45], 7999);
    update_quiet_histories(test_state().history, position, 1, best, &stack[11], nullptr,
                           0);  // 8000 > 7999: halve
    EXPECT_EQ(test_state().history.butterfly[white][62][45], 4000);
    EXPECT_EQ(test_state().history.butterfly[black][12][28], 150);
}

TEST_F(HistoryTest, CorrectionKeysOfTheStartPosition) {
    // Bit n of a key stands for square n, a8 being bit 0. 0x3F00 is bits 8 to 13, the pawns on a7
    // to f7; those on g7 and h7 lie outside the key.
    EXPECT_EQ(pawn_correction_key(position), 0x3F00);
    // Bits 1, 2, 5 and 6: the knights and bishops on b8, c8, f8 and g8.
    EXPECT_EQ(minor_correction_key(position), 0x0066);
    // Bits 0, 3 and 7: the rooks on a8 and h8 and the queen on d8. The king on e8 would be bit 4
    // and is not counted.
    EXPECT_EQ(major_correction_key(position), 0x0089);
    // A move far from a8..f7 changes no key.
    test_helpers::set_position("startpos", "e2e4");
    EXPECT_EQ(pawn_correction_key(position), 0x3F00);
    EXPECT_EQ(minor_correction_key(position), 0x0066);
}

TEST_F(HistoryTest, CorrectionMovesTowardTheDifferenceAndClamps) {
    // The board does not change during this test, so the keys read once here address the same
    // entries after each update.
    const int pawn_key = pawn_correction_key(position), minor_key = minor_correction_key(position),
              major_key = major_correction_key(position);
    update_correction_history(test_state().history, position, 15, 100);
    EXPECT_EQ(test_state().history.correction_pawn[white][pawn_key], 1600);
    // Depth 20 weighs no more than depth 15: the entry again gains 16 * 100 = 1600 and loses a
    // sixteenth of its old 1600, so 1600 + 1600 - 100 = 3100.
    update_correction_history(test_state().history, position, 20, 100);
    EXPECT_EQ(test_state().history.correction_pawn[white][pawn_key], 3100);
    EXPECT_EQ(test_state().history.correction_minor[white][minor_key], 3100);
    EXPECT_EQ(test_state().history.correction_major[white][major_key], 3100);
    // The three tables each hold 3100, and their sum of 9300 scales down to 36: 9300 / 256 = 36.3,
    // cut to a whole number.
    EXPECT_EQ(corrected_eval(test_state().history, position, 10), 10 + 36);
    EXPECT_EQ(test_state().history.correction_pawn[black][pawn_key], 0);  // only the side to move

    update_correction_history(test_state().history, position, 15, 3000);  // quotient far above the limit
    EXPECT_EQ(test_state().history.correction_pawn[white][pawn_key], 8192);
    update_correction_history(test_state().history, position, 15, -3000);
    update_correction_history(test_state().history, position, 15, -3000);
    update_correction_history(test_state().history, position, 15, -3000);
    EXPECT_EQ(test_state().history.correction_pawn[white][pawn_key], -8192);
    // With all three entries at the lower clamp the correction is -3 * 8192 / 256 = -96, the
    // furthest these tables can move an evaluation down.
    EXPECT_EQ(corrected_eval(test_state().history, position, 0), -96);

    // Small weight at depth 0: w = 1.
    test_state().history.correction_minor[white][minor_key] = 0;
    update_correction_history(test_state().history, position, 0, 100);
    EXPECT_EQ(test_state().history.correction_minor[white][minor_key], 100);
}

TEST_F(HistoryTest, ClearZeroesEveryTable) {
    // Most of the planted cells sit at the far end of their tables, where a clear that covers too
    // few bytes would leave the 9 behind. The capture table ends at victim type 4, as a king is
    // never captured.
    test_state().history.capture[1][5][4][63] = 9;
    test_state().history.butterfly[1][63][63] = 9;
    test_state().history.piece_to[1][5][63] = 9;
    test_state().history.continuation_1[1][5][63][5][63] = 9;
    // This one takes the first cell instead, so a clear that starts too late is noticed as well.
    test_state().history.continuation_2[0][0][0][0][0] = 9;
    test_state().history.correction_pawn[1][16383] = 9;
    test_state().history.correction_minor[0][0] = 9;
    test_state().history.correction_major[1][5] = 9;
    clear_history_tables(test_state().history);
    EXPECT_EQ(test_state().history.capture[1][5][4][63], 0);
    EXPECT_EQ(test_state().history.butterfly[1][63][63], 0);
    EXPECT_EQ(test_state().history.piece_to[1][5][63], 0);
    EXPECT_EQ(test_state().history.continuation_1[1][5][63][5][63], 0);
    EXPECT_EQ(test_state().history.continuation_2[0][0][0][0][0], 0);
    EXPECT_EQ(test_state().history.correction_pawn[1][16383], 0);
    EXPECT_EQ(test_state().history.correction_minor[0][0], 0);
    EXPECT_EQ(test_state().history.correction_major[1][5], 0);
}

}  // namespace
