// Accumulator stack, change records, lazy updates and the refresh cache,
// checked against a from-scratch scalar computation.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/nnue/nnue_test_support.h"
#include "tests/test_helpers.h"

using namespace nnue_test;
using test_helpers::set_position;

namespace {

// Plays moves on a shared position and accumulator stack and compares the stored values with sums
// that wide_half computes from the piece sets alone. A pushed move writes a change record into the
// next stack entry and leaves it pending; update_accumulators, or evaluate, later turns pending
// entries into values, with king moves that need a refresh going through the table of cells.
// Position, stack and move records are globals, so a test starts with set_position, and the stack
// count has to rise and fall together with the moves made.
Square sq(const char* text) { return make_square(text[0] - 'a', text[1] - '0'); }

// Per-ply records for moves made by the tests.
BoardState frames[ACCUMULATOR_STACK_SIZE];

// Makes a move by text and pushes its change record, as the search does.
Move push(const std::string& text) {
    const Move m = match_move_text(position, text);
    EXPECT_NE(m, 0) << text;
    // The count is the index of the entry about to be filled: after set_position it is 1, so the
    // first move uses frames[1] and entries[1]. The record sits in a static array because the move
    // stays made after this function returns.
    make_move(position, m, frames[accumulators.count]);
    // Reads the position after the move, so it must follow make_move. The count is raised last,
    // which turns the filled entry into the top of the stack.
    record_move_features(accumulators.entries[accumulators.count], position, m);
    ++accumulators.count;
    return m;
}

::testing::AssertionResult matches_scratch(const Accumulator& entry) {
    // The reference comes from the entry's own piece sets, not from the current position, so
    // entries below the top can be checked too.
    auto white_result = same_half(entry.values[white], wide_half(entry.piece_bitboards, white));
    if (!white_result) return white_result << " (white half)";
    auto black_result = same_half(entry.values[black], wide_half(entry.piece_bitboards, black));
    if (!black_result) return black_result << " (black half)";
    return ::testing::AssertionSuccess();
}

// A placement from a game has two kings at least, so twelve empty sets mark a cell that no
// position has filled yet.
bool is_empty_cell(const RefreshEntry& cell) {
    for (Bitboard b : cell.piece_bitboards)
        if (b) return false;
    return true;
}

// A cell holds exactly the accumulator of its placement, each half computed
// with the cell's bucket and the mirror flag of the placement's own king.
::testing::AssertionResult cell_is_consistent(int wb, int bb) {
    const RefreshEntry& cell = accumulators.refresh_table[wb][bb];
    WideHalf biases;
    for (int i = 0; i < HIDDEN_SIZE; ++i) biases[i] = quillfen_network_blob.feature_biases[i];
    // With no piece on the board no feature is active, and the sum is the biases alone.
    if (is_empty_cell(cell)) {
        if (!same_half(cell.values[white], biases) || !same_half(cell.values[black], biases))
            return ::testing::AssertionFailure() << "empty cell " << wb << "," << bb << " is not the biases";
        return ::testing::AssertionSuccess();
    }
    // The cell's indices give the two king buckets but not the mirror flags, so those are derived
    // from the king squares in the stored placement.
    auto w = same_half(cell.values[white],
                       wide_half(cell.piece_bitboards, white, wb, mirror_of(cell.piece_bitboards, white)));
    if (!w) return w << " (cell " << wb << "," << bb << " white)";
    auto b = same_half(cell.values[black],
                       wide_half(cell.piece_bitboards, black, bb, mirror_of(cell.piece_bitboards, black)));
    if (!b) return b << " (cell " << wb << "," << bb << " black)";
    return ::testing::AssertionSuccess();
}

TEST(Accumulators, ResetRootsTheStackAndSeedsOneCell) {
    set_position("startpos");
    EXPECT_EQ(accumulators.count, 1);
    const Accumulator& root = accumulators.entries[0];
    // The root is computed at once, so later updates have a finished entry to build on.
    EXPECT_EQ(root.needs_update, 0);
    EXPECT_EQ(std::memcmp(root.piece_bitboards, position.pieces, sizeof(position.pieces)), 0);
    EXPECT_TRUE(matches_scratch(root));
    for (int wb = 0; wb < KING_BUCKET_COUNT; ++wb)
        for (int bb = 0; bb < KING_BUCKET_COUNT; ++bb) {
            // Both kings start in bucket 3, so cell 3,3 is filled and the others stay empty.
            EXPECT_EQ(is_empty_cell(accumulators.refresh_table[wb][bb]), wb != 3 || bb != 3)
                << wb << "," << bb;
            EXPECT_TRUE(cell_is_consistent(wb, bb));
        }
    EXPECT_EQ(std::memcmp(accumulators.refresh_table[3][3].values, root.values, sizeof(root.values)), 0);
}

TEST(Accumulators, ChangeRecordsOfEachMoveKind) {
    struct Case {
        const char* fen;
        const char* move;
        PieceSquare added0, added1, removed0, removed1;
        bool refresh;
    };
    // An unused slot is told by its square, since 0 is a piece code as well. The comparison below
    // looks at both members, so an unused slot must also hold piece 0.
    const PieceSquare none{0, no_square};
    auto at = [](Piece p, const char* s) { return PieceSquare{p, uint8_t(sq(s))}; };
    // The slots are compared in order: castling lists the king before the rook, and a capture puts
    // the captured piece second among the removed. In e5d6 en passant that is the pawn on d5, not
    // on the landing square. A king move asks for a refresh when its bucket changes (c1c2) or when
    // it crosses between the d and e files, which flips the mirror (d1e1); c4d4 does neither.
    const Case cases[] = {
        {"startpos", "e2e4", at(white_pawn, "e4"), none, at(white_pawn, "e2"), none, false},
        {"startpos", "g1f3", at(white_knight, "f3"), none, at(white_knight, "g1"), none, false},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 1", "e5d6", at(white_pawn, "d6"), none,
         at(white_pawn, "e5"), at(black_pawn, "d5"), false},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "d4e3", at(black_pawn, "e3"), none, at(black_pawn, "d4"),
         at(white_pawn, "e4"), false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", at(white_king, "g1"), at(white_rook, "f1"),
         at(white_king, "e1"), at(white_rook, "h1"), true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", at(white_king, "c1"), at(white_rook, "d1"),
         at(white_king, "e1"), at(white_rook, "a1"), true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", at(black_king, "g8"), at(black_rook, "f8"),
         at(black_king, "e8"), at(black_rook, "h8"), true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", at(black_king, "c8"), at(black_rook, "d8"),
         at(black_king, "e8"), at(black_rook, "a8"), true},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", at(white_queen, "a8"), none, at(white_pawn, "a7"), none,
         false},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", at(white_knight, "b8"), none, at(white_pawn, "a7"),
         at(black_knight, "b8"), false},
        {"4k3/8/8/8/8/8/6p1/4K2R b - - 0 1", "g2h1r", at(black_rook, "h1"), none, at(black_pawn, "g2"),
         at(white_rook, "h1"), false},
        {"4k3/8/8/8/8/8/8/3K4 w - - 0 1", "d1e1", at(white_king, "e1"), none, at(white_king, "d1"), none,
         true},
        {"4k3/8/8/8/8/8/8/1K6 w - - 0 1", "b1a1", at(white_king, "a1"), none, at(white_king, "b1"), none,
         true},
        {"4k3/8/8/8/2K5/8/8/8 w - - 0 1", "c4d4", at(white_king, "d4"), none, at(white_king, "c4"), none,
         false},
        {"4k3/8/8/8/8/8/8/2K5 w - - 0 1", "c1c2", at(white_king, "c2"), none, at(white_king, "c1"), none,
         true},
        {"8/8/8/8/8/4k3/8/K7 b - - 0 1", "e3d3", at(black_king, "d3"), none, at(black_king, "e3"), none,
         true},
        {"8/8/8/8/8/5k2/8/K7 b - - 0 1", "f3e3", at(black_king, "e3"), none, at(black_king, "f3"), none,
         false},
    };
    auto same = [](PieceSquare a, PieceSquare b) { return a.piece == b.piece && a.square == b.square; };
    for (const Case& c : cases) {
        set_position(c.fen);
        push(c.move);
        // Entry 0 is the root, so the single pushed move is in entry 1. The reference stays valid
        // through the update, and the checks after it read the new values.
        const Accumulator& e = accumulators.entries[1];
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        EXPECT_TRUE(same(e.added[0], c.added0));
        EXPECT_TRUE(same(e.added[1], c.added1));
        EXPECT_TRUE(same(e.removed[0], c.removed0));
        EXPECT_TRUE(same(e.removed[1], c.removed1));
        EXPECT_EQ(e.needs_refresh, c.refresh);
        EXPECT_EQ(e.needs_update, 1);
        // The piece sets are complete as soon as the move is pushed, while the values are still
        // pending.
        EXPECT_EQ(std::memcmp(e.piece_bitboards, position.pieces, sizeof(position.pieces)), 0);
        update_accumulators(accumulators);
        EXPECT_EQ(e.needs_update, 0);
        EXPECT_TRUE(matches_scratch(e));
    }
}

TEST(Accumulators, CastlingRefreshesTheKingsHalfThroughItsCell) {
    set_position("r3k2r/pppq1ppp/2n2n2/2bpp3/2BPP1b1/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1");
    push("e1g1");  // white king: relative square 4 (bucket 3) -> 6 (bucket 1)
    update_accumulators(accumulators);
    const Accumulator& e = accumulators.entries[1];
    EXPECT_TRUE(matches_scratch(e));
    // White's king is now in bucket 1 and black's is still in 3, so this is the cell the refresh
    // goes through. It must end up holding the new placement and both halves, not just the white
    // one.
    const RefreshEntry& cell = accumulators.refresh_table[1][3];
    EXPECT_EQ(std::memcmp(cell.piece_bitboards, e.piece_bitboards, sizeof(e.piece_bitboards)), 0);
    EXPECT_EQ(std::memcmp(cell.values, e.values, sizeof(e.values)), 0);
    // The cell of the old king squares must still agree with the placement stored in it.
    EXPECT_TRUE(cell_is_consistent(3, 3));

    // Black castles long: its bucket goes 3 -> 2 and the mirror flag clears.
    push("e8c8");
    update_accumulators(accumulators);
    EXPECT_TRUE(matches_scratch(accumulators.entries[2]));
    EXPECT_TRUE(cell_is_consistent(1, 2));
    EXPECT_EQ(std::memcmp(accumulators.refresh_table[1][2].values, accumulators.entries[2].values,
                          sizeof(accumulators.entries[2].values)),
              0);
}

TEST(Accumulators, PendingPliesAreComputedOldestFirstByOneUpdate) {
    set_position("startpos");
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4"}) push(m);
    // The root and five moves. The loop below finds the five pending, and a single update must
    // compute them together.
    EXPECT_EQ(accumulators.count, 6);
    for (int j = 1; j < 6; ++j) EXPECT_EQ(accumulators.entries[j].needs_update, 1);
    update_accumulators(accumulators);
    for (int j = 0; j < 6; ++j) {
        EXPECT_EQ(accumulators.entries[j].needs_update, 0) << j;
        EXPECT_TRUE(matches_scratch(accumulators.entries[j])) << j;
    }
    // Only the plies above the last computed entry are touched: a corrupted
    // value in entry 4 must survive an update that starts at entry 6.
    accumulators.entries[4].values[white][0] ^= 0x55;
    // This move is entry 6, so the update starts from entry 5, which is already computed.
    push("f8c5");
    update_accumulators(accumulators);
    // The damage in entry 4 is still there, which shows that the update left it alone. The same
    // XOR a second time brings back the original value, and entry 6 is right because it was built
    // without entry 4.
    EXPECT_FALSE(matches_scratch(accumulators.entries[4]));
    accumulators.entries[4].values[white][0] ^= 0x55;
    EXPECT_TRUE(matches_scratch(accumulators.entries[6]));
}

TEST(Accumulators, EvaluateComputesOnlyWhenPending) {
    set_position("startpos");
    push("d2d4");
    const int32_t first = evaluate(position, accumulators);
    EXPECT_EQ(accumulators.entries[1].needs_update, 0);
    // A second call must not recompute: plant a marker and see it read back.
    int16_t saved[2][HIDDEN_SIZE];
    std::memcpy(saved, accumulators.entries[1].values, sizeof(saved));
    EXPECT_EQ(evaluate(position, accumulators), first);
    // Adds 7 to the whole white half. If a lane held 100, it reads 107 after the next evaluate
    // when nothing is recomputed, and 100 again when it is. The score of that call is meaningless
    // and is dropped.
    for (int16_t& v : accumulators.entries[1].values[0]) v = int16_t(v + 7);
    evaluate(position, accumulators);
    EXPECT_EQ(accumulators.entries[1].values[0][0], int16_t(saved[0][0] + 7));
}

// Random walks through the move tree, as a search makes and unmakes moves:
// several plies are often made without evaluation, and the evaluated top
// entry must equal the from-scratch accumulator lane for lane.
TEST(Accumulators, RandomWalksMatchScratchComputation) {
    const char* starts[] = {
        "startpos",
        "r3k2r/pppq1ppp/2n2n2/2bpp3/2BPP1b1/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1",
        "r3k2r/1P4P1/8/2pP4/5pP1/8/1p4p1/R3K2R w KQkq c6 0 1",
        "n1n1n2k/1P1P1P2/8/8/8/8/1p1p1p2/N1N1N2K w - - 0 1",
        "8/2p5/8/3k4/5P2/8/3K4/8 w - - 0 1",
        "4k3/pp3ppp/8/2PpP3/8/8/PP3PPP/4K3 w - d6 0 1",
        // Fischer random castling: a king that stays, kings and rooks that
        // trade squares, rooks crossing the king's half of the board.
        "r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1",
        "5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w KQkq - 0 1",
        "rk5r/pppppppp/8/8/8/8/PPPPPPPP/1RK3R1 w KQkq - 0 1",
    };
    // A fixed seed repeats the same walks from run to run, so a failing step can be reached again.
    std::mt19937_64 random(20240611);
    // moves[ply] is the move that led to stack entry ply, so index 0 stays unused.
    Move moves[ACCUMULATOR_STACK_SIZE];
    int castles = 0, en_passants = 0, promotions = 0, capture_promotions = 0, bucket_changes = 0,
        file_crossings = 0, multi_ply_updates = 0, checked = 0;

    for (const char* start : starts) {
        // Set for Fischer random chess: the standard starts castle as always.
        set_position(start, "", true);
        // Nine starts of 1500 steps make 13500 steps. About 35 in 100 of them are checked when the
        // walk is not at the root, at most some 4700, which leaves room above the 2000 demanded at
        // the end.
        for (int step = 0; step < 1500; ++step) {
            const int ply = accumulators.count - 1;
            MoveList list;
            generate_legal(position, list);
            // The root cannot be taken back, so ply > 0 comes first. Beyond it, a position without
            // moves or a depth of 90 forces a step back, which bounds the indices used in the
            // arrays; otherwise it happens 30 times in 100.
            const bool retreat = ply > 0 && (list.count() == 0 || ply >= 90 || random() % 100 < 30);
            if (retreat) {
                // Lowering the count is enough to drop the top entry. ply was read before that: at
                // ply 3 the count goes from 4 to 3 and moves[3] is unmade.
                --accumulators.count;
                unmake_move(position, moves[ply]);
            } else if (list.count() > 0) {
                // Prefer the moves that exercise special updates.
                std::vector<Move> special;
                for (Move m : list) {
                    const int flag = move_flag(m);
                    if (flag == king_castle || flag == queen_castle || flag == en_passant ||
                        is_promotion(m) || type_of(position.board[move_from(m)]) == king)
                        special.push_back(m);
                }
                // The condition is the whole of "there are special moves and the draw is odd", so
                // about half the choices come from the special list and the rest from the full
                // list, which contains the special moves too.
                const Move m = !special.empty() && random() % 2 ? special[random() % special.size()]
                                                                : list.moves[random() % list.count()];
                const int flag = move_flag(m);
                // The statistics look up the moving piece on its origin square, so they have to be
                // taken before make_move.
                if (type_of(position.board[move_from(m)]) == king) {
                    const Color us = position.side_to_move;
                    if (king_bucket(us, move_from(m)) != king_bucket(us, move_to(m))) ++bucket_changes;
                    // Bit 2 of a square number is set on files e to h. For d1 to e1, 3 ^ 4 = 7 has
                    // the bit and counts as a crossing; for c1 to d1, 2 ^ 3 = 1 does not.
                    if (((move_from(m) ^ move_to(m)) & 4) != 0) ++file_crossings;
                }
                castles += flag == king_castle || flag == queen_castle;
                en_passants += flag == en_passant;
                promotions += flag >= promo_knight && flag <= promo_queen;
                // Relies on the capturing promotions having the highest flag values, so one lower
                // bound is enough.
                capture_promotions += flag >= promo_capture_knight;
                moves[ply + 1] = m;
                make_move(position, m, frames[ply + 1]);
                push_accumulator(accumulators, position, m);
            }
            // Skipping the check on about two steps in three lets pending entries pile up, so that
            // an update has to cover several plies.
            if (accumulators.count > 1 && random() % 100 < 35) {
                const Accumulator& top = accumulators.entries[accumulators.count - 1];
                // After a step back the top may have been computed earlier. It is then checked as
                // it stands, which shows that work done above it left it intact.
                if (top.needs_update) {
                    // Counts an update only if the entry below is pending too, that is, when at
                    // least two plies are computed in one call.
                    multi_ply_updates += accumulators.entries[accumulators.count - 2].needs_update;
                    update_accumulators(accumulators);
                }
                ASSERT_EQ(std::memcmp(top.piece_bitboards, position.pieces, sizeof(position.pieces)), 0);
                ASSERT_TRUE(matches_scratch(top)) << start << " step " << step;
                ++checked;
            }
        }
        // The cells have served many king placements during the walk, so a wrong one may not have
        // shown in a checked entry; the whole table is compared before the next start.
        for (int wb = 0; wb < KING_BUCKET_COUNT; ++wb)
            for (int bb = 0; bb < KING_BUCKET_COUNT; ++bb) ASSERT_TRUE(cell_is_consistent(wb, bb));
    }
    // The walks must actually have gone through every kind of update.
    EXPECT_GT(checked, 2000);
    EXPECT_GT(castles, 0);
    EXPECT_GT(en_passants, 0);
    EXPECT_GT(promotions, 0);
    EXPECT_GT(capture_promotions, 0);
    EXPECT_GT(bucket_changes, 0);
    EXPECT_GT(file_crossings, 0);
    // Without this, walks in which entries were computed one at a time would pass and leave the
    // chained update untested.
    EXPECT_GT(multi_ply_updates, 0);
}

}  // namespace
