// The staged move picker: order of stages and moves, the table move, held-back
// captures, skip_quiets, captures-only mode and check evasions.
#include "search/move_picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/search/search_helpers.h"
#include "tests/test_helpers.h"

namespace {

// Each test sets a position on the global board, starts a picker with init and draws moves until
// next_move returns 0, then compares moves, scores and stages with values worked out by hand. The
// picker also reads the global history tables and the search stack, so the fixture clears both
// beforehand, and a test that needs history values writes them before it starts the picker. One
// picker can be used again by another init, which some tests do after changing the position. The
// last test replaces fixed expectations with a comparison against the legal move generator.
struct Picked {
    std::string move;
    int score;
    int stage;
};

struct MovePickerTest : testing::Test {
    void SetUp() override {
        search_test::fresh_search_state();
        for (int i = 0; i < SEARCH_STACK_SIZE; ++i) stack[i] = {no_continuation, int16_t(no_eval), 0};
    }

    // A result of 0 is the end mark. The stage is read after next_move has returned, so it shows
    // where the picker stands by then, which need not be the stage that produced the move.
    std::vector<Picked> drain(MovePicker& picker) {
        std::vector<Picked> out;
        while (uint32_t picked = picker.next_move())
            out.push_back({move_to_text(picker_move(picked)), picker_score(picked), picker.stage});
        // EXPECT is used here because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns a vector.
        EXPECT_EQ(picker.stage, STAGE_DONE);
        EXPECT_EQ(picker.next_move(), 0u);  // stays exhausted
        return out;
    }

    static std::vector<std::string> texts(const std::vector<Picked>& picked) {
        std::vector<std::string> t;
        for (const Picked& p : picked) t.push_back(p.move);
        return t;
    }

    SearchStackEntry stack[SEARCH_STACK_SIZE];
    // Starting at index 8 leaves eight entries below it, so looking back at earlier plies stays
    // inside the array; stack[7] is one ply back.
    SearchStackEntry* entry = &stack[8];
};

TEST_F(MovePickerTest, StartPositionWithEmptyHistoriesKeepsGenerationOrder) {
    test_helpers::set_position("startpos");
    MovePicker picker;
    picker.init(position, test_state().history, 0, entry, false, 0);
    const auto picked = drain(picker);
    const std::vector<std::string> expected = {"a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4", "g2g4",
                                               "h2h4", "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3",
                                               "g2g3", "h2h3", "b1a3", "b1c3", "g1f3", "g1h3"};
    EXPECT_EQ(texts(picked), expected);
    for (const Picked& p : picked) {
        EXPECT_EQ(p.score, 0);
        EXPECT_EQ(p.stage, STAGE_QUIETS);
    }
}

TEST_F(MovePickerTest, TableMoveComesFirstAndOnlyOnce) {
    test_helpers::set_position("startpos");
    MovePicker picker;
    picker.init(position, test_state().history, match_move_text(position, "g1f3"), entry, false, 0);
    EXPECT_EQ(picker.stage, STAGE_TT_MOVE);
    const auto picked = drain(picker);
    ASSERT_EQ(picked.size(), 20u);
    EXPECT_EQ(picked[0].move, "g1f3");
    EXPECT_EQ(picked[0].score, 0);
    EXPECT_EQ(picked[0].stage, STAGE_GENERATE_CAPTURES);
    for (size_t i = 1; i < picked.size(); ++i) EXPECT_NE(picked[i].move, "g1f3");
}

// Which table move a node lets the picker hand out first. The rows give the
// move as squares and flag: a table slot may hold any position's move.
TEST_F(MovePickerTest, AcceptedTableMove) {
    // The rook on e8 checks the king on e1; the bishop can take it, the rook
    // on a4 can block on e4 or take the knight on a7.
    const std::string IN_CHECK = "4r1k1/n7/8/1B6/R7/8/8/4K3 w - - 0 1";
    const std::string CAPTURE = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";
    // Black's e7-e5 checks the king on d4; f5xe6 en passant removes the checker.
    const std::string EN_PASSANT_CHECK = "4k3/8/8/4pP2/3K4/8/8/8 w - e6 0 1";
    struct Row {
        std::string fen;
        const char *from, *to;
        int flag;
        bool captures_only, accepted;
        const char* why;
    };
    const Row rows[] = {
        {"startpos", "g1", "f3", quiet, false, true, "a quiet move of this position"},
        {"startpos", "g1", "f3", quiet, true, false, "a quiet move where only captures are searched"},
        {"startpos", "e4", "e5", quiet, false, false, "another position's move: no piece on e4"},
        {"startpos", "b1", "c3", capture, false, false, "the flag must be the one generation gives here"},
        {CAPTURE, "e4", "d5", capture, true, true, "a capture where only captures are searched"},
        {CAPTURE, "e4", "e5", quiet, false, true, "a quiet move out of check"},
        {IN_CHECK, "b5", "e8", capture, true, true, "takes the checker"},
        {IN_CHECK, "a4", "e4", quiet, false, true, "blocks the check"},
        {IN_CHECK, "e1", "d1", quiet, false, true, "the king steps aside"},
        {IN_CHECK, "a4", "a7", capture, true, false, "a capture that leaves the king in check"},
        {IN_CHECK, "a4", "a5", quiet, false, false, "a quiet move that leaves the king in check"},
        {EN_PASSANT_CHECK, "f5", "e6", en_passant, true, false,
         "an evasion off the check line: left to the capture stage"},
    };
    const auto square = [](const char* text) { return make_square(text[0] - 'a', text[1] - '0'); };
    for (const Row& r : rows) {
        test_helpers::set_position(r.fen);
        const Move m = build_move(square(r.from), square(r.to), r.flag);
        EXPECT_EQ(accepted_tt_move(position, m, r.captures_only), r.accepted ? m : 0) << r.why;
    }
    EXPECT_EQ(accepted_tt_move(position, 0, false), 0) << "no table move";
}

TEST_F(MovePickerTest, QuietOrderOfEqualScoresAndCastlingLast) {
    test_helpers::set_position("4k3/P7/8/8/8/8/4P3/R3K2R w KQ - 0 1");
    MovePicker picker;
    picker.init(position, test_state().history, 0, entry, false, 0);
    const auto moves = texts(drain(picker));
    ASSERT_GE(moves.size(), 8u);
    const std::vector<std::string> head = {"a7a8q", "a7a8r", "a7a8b", "a7a8n", "e2e4", "e2e3"};
    EXPECT_EQ(std::vector<std::string>(moves.begin(), moves.begin() + 6), head);
    EXPECT_EQ(moves[moves.size() - 2], "e1g1");
    EXPECT_EQ(moves.back(), "e1c1");
    // Rook moves (from a1, then h1) come before the king's steps.
    auto at = [&](const std::string& m) { return std::find(moves.begin(), moves.end(), m) - moves.begin(); };
    EXPECT_LT(at("a1a2"), at("h1h2"));
    EXPECT_LT(at("h1h2"), at("e1d1"));
}

TEST_F(MovePickerTest, HistoriesOrderTheQuietMoves) {
    test_helpers::set_position("startpos");
    test_state().history.butterfly[white][62][45] = 1000;  // g1f3: (1000 + 0) / 2 = 500
    test_state().history.piece_to[white][pawn][36] = 301;  // e2e4: 150
    test_state().history.butterfly[white][52][44] = -4000;  // e2e3: -2000
    stack[7].cont_index = uint16_t(knight * 64 + 21);  // opponent's Nf6 one ply back
    test_state().history.continuation_1[white][knight][21][pawn][35] = 700;  // d2d4
    MovePicker picker;
    picker.init(position, test_state().history, 0, entry, false, 0);
    const auto picked = drain(picker);
    ASSERT_EQ(picked.size(), 20u);
    EXPECT_EQ(picked[0].move, "d2d4");
    EXPECT_EQ(picked[0].score, 700);
    EXPECT_EQ(picked[1].move, "g1f3");
    EXPECT_EQ(picked[1].score, 500);
    EXPECT_EQ(picked[2].move, "e2e4");
    EXPECT_EQ(picked[2].score, 150);
    EXPECT_EQ(picked[3].move, "a2a4");  // ties keep generation order
    EXPECT_EQ(picked.back().move, "e2e3");
    EXPECT_EQ(picked.back().score, -2000);
}

TEST_F(MovePickerTest, CapturesByVictimThenLosingCapturesAfterTheQuiets) {
    // Queen can take a defended pawn on d5 (loses) or a free rook on a5 or
    // a free knight on g5; the pawn can take a bishop.
    test_helpers::set_position("4k3/8/2p5/r2p2n1/8/5b2/3Q2P1/4K3 w - - 0 1");
    MovePicker picker;
    picker.init(position, test_state().history, 0, entry, false, 0);
    const auto picked = drain(picker);
    ASSERT_GE(picked.size(), 5u);
    EXPECT_EQ(picked[0].move, "d2a5");
    EXPECT_EQ(picked[0].score, 405);
    EXPECT_EQ(picked[0].stage, STAGE_GOOD_CAPTURES);
    EXPECT_EQ(picked[1].move, "g2f3");
    EXPECT_EQ(picked[1].score, 305);
    EXPECT_EQ(picked[2].move, "d2g5");
    EXPECT_EQ(picked[2].score, 205);
    EXPECT_EQ(picked[3].stage, STAGE_QUIETS);
    EXPECT_EQ(picked.back().move, "d2d5");
    EXPECT_EQ(picked.back().score, -1);
    EXPECT_EQ(picked.back().stage, STAGE_BAD_CAPTURES);
}

TEST_F(MovePickerTest, CaptureHistoryAndPromotionValueEnterTheScore) {
    test_helpers::set_position("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    test_state().history.capture[white][pawn][rook][1] = -50;
    MovePicker picker;
    picker.init(position, test_state().history, 0, entry, true, 0);
    const auto picked = drain(picker);
    ASSERT_EQ(picked.size(), 4u);
    EXPECT_EQ(picked[0].move, "a7b8q");
    EXPECT_EQ(picked[0].score, 405 - 50 + 2538);
    EXPECT_EQ(picked[3].move, "a7b8n");
    EXPECT_EQ(picked[3].score, 405 - 50 + 781);
}

TEST_F(MovePickerTest, SkipQuietsGoesStraightToTheHeldBackCaptures) {
    test_helpers::set_position("4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1");
    MovePicker picker;
    picker.init(position, test_state().history, 0, entry, false, 0);
    uint32_t first = picker.next_move();
    EXPECT_EQ(picker.stage, STAGE_QUIETS);
    EXPECT_NE(move_to_text(picker_move(first)), "d2d5");
    picker.skip_quiets();
    const uint32_t next = picker.next_move();
    EXPECT_EQ(move_to_text(picker_move(next)), "d2d5");
    EXPECT_EQ(picker_score(next), -1);
    EXPECT_EQ(picker.stage, STAGE_BAD_CAPTURES);
    EXPECT_EQ(picker.next_move(), 0u);

    // Without a held-back capture, skip_quiets ends the picker.
    test_helpers::set_position("startpos");
    picker.init(position, test_state().history, 0, entry, false, 0);
    picker.next_move();
    picker.skip_quiets();
    EXPECT_EQ(picker.next_move(), 0u);
    EXPECT_EQ(picker.stage, STAGE_DONE);
}

TEST_F(MovePickerTest, CapturesOnlyNeverReturnsALosingCapture) {
    test_helpers::set_position("4k3/8/2p5/3p2n1/8/8/3Q4/4K3 w - - 0 1");
    MovePicker picker;
    picker.init(position, test_state().history, 0, entry, true, 0);
    EXPECT_EQ(texts(drain(picker)), std::vector<std::string>{"d2g5"});

    // A threshold above the capture's exchange value holds it back as well.
    picker.init(position, test_state().history, 0, entry, true, 782);
    EXPECT_TRUE(drain(picker).empty());
}

TEST_F(MovePickerTest, DoubleCheckGivesKingMovesOnlyCapturesFirst) {
    test_helpers::set_position("4r2k/8/8/8/1b6/6Q1/5n2/4K3 w - - 0 1");
    ASSERT_EQ(popcount(position.state->checkers), 2);
    MovePicker picker;
    picker.init(position, test_state().history, 0, entry, false, 0);
    const std::vector<std::string> expected = {"e1f2", "e1d2", "e1d1", "e1f1"};
    EXPECT_EQ(texts(drain(picker)), expected);
}

TEST_F(MovePickerTest, SingleCheckEvasionsBlockOrStepAside) {
    // The rook on e8 checks the king on e1: knight, bishop and queen can only
    // block on the e-file, and the king never steps onto e2 (still on the line).
    test_helpers::set_position("k3r3/8/8/8/8/5N2/B7/Q3K3 w - - 0 1");
    MovePicker picker;
    picker.init(position, test_state().history, 0, entry, false, 0);
    const std::vector<std::string> expected = {"f3e5", "a2e6", "a1e5", "e1d2", "e1f2", "e1d1", "e1f1"};
    EXPECT_EQ(texts(drain(picker)), expected);

    // In check by a knight the only non-king captures take the knight.
    test_helpers::set_position("1k6/8/8/8/8/3n4/8/R3K2R w - - 0 1");
    picker.init(position, test_state().history, 0, entry, true, -10000);
    EXPECT_EQ(texts(drain(picker)), std::vector<std::string>{});
    test_helpers::set_position("1k6/8/8/8/8/3n4/8/3RK2R w - - 0 1");
    picker.init(position, test_state().history, 0, entry, true, -10000);
    EXPECT_EQ(texts(drain(picker)), std::vector<std::string>{"d1d3"});
}

TEST_F(MovePickerTest, HandsOutExactlyTheLegalMovesOverRandomGames) {
    // Over random games the picker's moves, once filtered by is_legal, are
    // the legal moves of the position, each handed out once.
    const char* starts[] = {"startpos",
                            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                            "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"};
    uint64_t seed = 12345;
    auto next_random = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    int positions = 0;
    for (const char* start : starts) {
        for (int game = 0; game < 25; ++game) {
            test_helpers::set_position(start);
            for (int ply = 0; ply < 60; ++ply) {
                MoveList legal;
                generate_legal(position, legal);
                if (legal.count() == 0) break;
                std::vector<Move> expected(legal.begin(), legal.end());
                std::sort(expected.begin(), expected.end());

                // A random table move (legal or not) must not disturb the set.
                const Move tt = expected[next_random() % expected.size()];
                MovePicker picker;
                picker.init(position, test_state().history, next_random() % 2 ? tt : 0, entry, false, 0);
                std::vector<Move> got;
                while (uint32_t picked = picker.next_move())
                    if (is_legal(position, picker_move(picked))) got.push_back(picker_move(picked));
                std::sort(got.begin(), got.end());
                ASSERT_EQ(got, expected) << "position " << positions << " of " << start;

                // Captures-only mode yields only capture kinds.
                picker.init(position, test_state().history, 0, entry, true, -30000);
                while (uint32_t picked = picker.next_move()) ASSERT_TRUE(is_capture(picker_move(picked)));

                record_move(position, game_history, expected[next_random() % expected.size()]);
                ++positions;
            }
        }
    }
    EXPECT_GT(positions, 3000);
}

}  // namespace
