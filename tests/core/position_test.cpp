// The FEN parser: what it accepts, what it refuses, and the position and
// keys it builds; and the FEN written back.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/attacks.h"
#include "core/make_move.h"
#include "core/movegen.h"
#include "core/notation.h"
#include "core/perft.h"
#include "core/zobrist.h"
#include "tests/core/core_helpers.h"

namespace {

using core_test::square_named;

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// A fixed number, not one computed from the tables, so a change to the Zobrist values or to how
// they are combined shows up here even when the code still agrees with itself.
constexpr uint64_t START_KEY = 0x68B87F3759AFA0CDULL;

TEST(Fen, StartposAndTheStartFenBuildTheSamePosition) {
    ASSERT_EQ(set_from_fen(position, game_history, "startpos"), 0);
    // Copying the Position copies only its state pointer. The next set_from_fen sets up the state
    // anew, so the BoardState is copied by value as well to keep the first result for comparison.
    const Position a = position;
    const BoardState sa = *position.state;
    ASSERT_EQ(set_from_fen(position, game_history, START_FEN), 0);
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(position.board[s], a.board[s]);
    for (int p = 0; p < 12; ++p) EXPECT_EQ(position.pieces[p], a.pieces[p]);
    // Square 0 is a8 and square 63 is h1, so white's two home ranks fill the top sixteen bits and
    // black's the lowest sixteen.
    EXPECT_EQ(position.occupancy[white], 0xFFFF000000000000ULL);
    EXPECT_EQ(position.occupancy[black], 0x000000000000FFFFULL);
    EXPECT_EQ(position.occupied, a.occupied);
    EXPECT_EQ(position.state->key, START_KEY);
    EXPECT_EQ(sa.key, START_KEY);
    // The four rights are bits: K is 1, Q is 2, k is 4 and q is 8, so all together give 15.
    EXPECT_EQ(position.state->castling_rights, 15);
    EXPECT_EQ(position.state->ep_square, no_square);
    EXPECT_EQ(position.state->checkers, 0u);
    EXPECT_EQ(position.state->pinned, 0u);
    // A position set from a FEN is the root of its chain: nothing comes before it, and the
    // repetition count starts at 1 because it includes the position itself.
    EXPECT_EQ(position.state->previous, nullptr);
    EXPECT_EQ(position.state->repetitions, 1);
    EXPECT_EQ(position.state->captured, no_piece);
    EXPECT_EQ(game_history.size(), 1u);
    // The state lives inside game_history and position only points at it, so the two have to be
    // set up and kept together.
    EXPECT_EQ(position.state, &game_history.back());
}

TEST(Fen, KeyIsTheXorOfItsParts) {
    // Black is to move and no en-passant square is given, so the side key takes part in the XOR
    // while the en-passant part stays 0.
    ASSERT_EQ(set_from_fen(position, game_history,
                           "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 3 1"),
              0);
    const BoardState& st = *position.state;
    // The piece part is rebuilt from the board, one table entry for each occupied square,
    // independently of the sum the parser made.
    uint64_t pieces = 0;
    for (Square s = 0; s < 64; ++s)
        if (position.board[s] != no_piece) pieces ^= zobrist_piece[position.board[s]][s];
    EXPECT_EQ(st.piece_key, pieces);
    // The castling table is indexed by the whole set of rights, so there is one entry for 15 and
    // not an XOR of four separate ones.
    EXPECT_EQ(st.castling_key, zobrist_castling[15]);
    EXPECT_EQ(st.ep_key, 0u);
    EXPECT_EQ(st.side_key, zobrist_side);
    EXPECT_EQ(st.key, pieces ^ zobrist_castling[15] ^ zobrist_side);
    EXPECT_EQ(st.halfmove_clock, 3);
}

// One text for the parser and whether it must be taken; why goes into the failure message.
struct FenRow {
    const char* fen;
    bool accepted;
    const char* why;
};

// Texts the parser must refuse or accept. A refusal must leave the previous
// position, its chain and GameHistory untouched.
TEST(Fen, AcceptanceTable) {
    // The material rows weigh extra pieces against missing pawns, since each piece beyond the
    // starting set must be a promoted pawn. Two queens need one promotion: seven pawns pass, eight
    // do not. Four knights need two: six pawns pass, seven do not. Ten queens would need nine
    // promotions, more than a side has pawns, while the nine queens of the 218-move position need
    // exactly eight.
    const FenRow rows[] = {
        {"startpos", true, "the start position by name"},
        {"  startpos \t", true, "white space around the text is removed"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", true, "clocks are optional"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0", false, "clock without full-move number"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 12 40", true, "full clocks"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", false, "no en-passant field"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", false, "no castling field"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", false, "placement only"},
        {"", false, "empty text"},
        {" ", false, "white space only"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", false, "side letter"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR wb KQkq - 0 1", false, "two side letters"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQXq - 0 1", false, "castling letter"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqK - 0 1", false, "five castling letters"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w qk - 0 1", true, "rights in any order"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w  - 0 1", true, "empty castling field"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -- - 0 1", false, "castling '-' twice"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1", false, "en-passant rank"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i3 0 1", false, "en-passant file"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", false, "63 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1", false, "65 squares"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR1 w KQkq - 0 1", false, "digit past h1"},
        {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, "digit 9"},
        {"rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, "digit 0"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", false, "unknown piece letter"},
        {"rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, "ranks split freely"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR//// w KQkq - 0 1", true, "'/' is not checked"},
        {"Pnbqkbnr/pppppppp/8/8/8/8/1PPPPPPP/RNBQKBNR w KQkq - 0 1", false, "pawn on rank 8"},
        {"rnbqkbnr/1ppppppp/8/8/8/8/PPPPPPPP/pNBQKBNR w KQkq - 0 1", false, "pawn on rank 1"},
        // Positions the engine cannot work on safely.
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", false, "no black king"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", false, "no white king"},
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", false, "two white kings"},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", false, "side not to move is in check"},
        {"8/8/8/3kK3/8/8/8/8 b - - 0 1", false, "kings side by side"},
        {"4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", true, "side to move is in check"},
        {"4k3/P7/PPPPPPPP/8/8/8/8/4K3 w - - 0 1", false, "nine pawns"},
        {"4k3/8/8/8/8/8/8/QQQQKQQQ w - - 0 1", true, "seven queens, no pawns"},
        {"4k3/8/8/8/8/8/QQQQQQQQ/QQ2K3 b - - 0 1", false, "ten queens"},
        {"4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", false, "two queens with eight pawns"},
        {"4k3/8/8/8/8/8/PPPPPPP1/QQ2K3 w - - 0 1", true, "two queens with seven pawns"},
        {"4k3/8/8/8/8/8/PPPPPP2/NNNNK3 w - - 0 1", true, "four knights with six pawns"},
        {"4k3/8/8/8/8/8/PPPPPPP1/NNNNK3 w - - 0 1", false, "four knights with seven pawns"},
        {"3nk3/8/8/8/8/8/8/RRRRK3 w - - 0 1", true, "four rooks, no pawns"},
        {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", true, "218-move position"},
    };
    // A valid position is loaded first, so that even a refusal in the first row would have a state
    // to be compared with.
    ASSERT_EQ(set_from_fen(position, game_history,
                           "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
              0);
    for (const FenRow& row : rows) {
        // Taken again for each row, because an accepted row becomes the position that the next
        // refusal must leave alone. The key is saved by value: through the pointer alone, a state
        // rewritten in place would be compared with itself.
        const BoardState* state_before = position.state;
        const uint64_t key_before = state_before->key;
        const Bitboard occupied_before = position.occupied;
        const int result = set_from_fen(position, game_history, row.fen);
        EXPECT_EQ(result, row.accepted ? 0 : -1) << row.why << ": " << row.fen;
        if (result != 0) {
            EXPECT_EQ(position.state, state_before) << row.why;
            EXPECT_EQ(position.state->key, key_before) << row.why;
            EXPECT_EQ(position.occupied, occupied_before) << row.why;
            // Each accepted text leaves just its root state in the history, so the size is 1
            // whichever row was accepted last.
            EXPECT_EQ(game_history.size(), 1u) << row.why;
        }
    }
}

TEST(Fen, FieldValues) {
    struct Row {
        const char* fen;
        int halfmove_clock, castling_rights, ep_square;
    };
    // The halfmove clock is read leniently: "x" and "-5" give 0, "9z" gives 9, and 65537 is held
    // at 65535 instead of wrapping round to 1. Repeated castling letters set the same bit once, so
    // "KKK" is 1, and "qk" is 8 + 4 = 12. The en-passant squares count from a8: e3 is 5 * 8 + 4 =
    // 44 and d6 is 2 * 8 + 3 = 19.
    const Row rows[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 15, no_square},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 12 40", 12, 15, no_square},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w qk - 7 1", 7, 12, no_square},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKK - 0 1", 0, 1, no_square},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w  - 0 1", 0, 0, no_square},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - x 1", 0, 0, no_square},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 65537 1", 65535, 0, no_square},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - -5 1", 0, 0, no_square},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 9z 1", 9, 0, no_square},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0, 15, 44},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0, 15, 19},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, row.fen), 0) << row.fen;
        EXPECT_EQ(position.state->halfmove_clock, row.halfmove_clock) << row.fen;
        EXPECT_EQ(position.state->castling_rights, row.castling_rights) << row.fen;
        EXPECT_EQ(position.state->ep_square, row.ep_square) << row.fen;
        EXPECT_EQ(position.state->castling_key, zobrist_castling[row.castling_rights]) << row.fen;
        // The low three bits of a square are its file, 44 & 7 = 4 for e3, and the table has one
        // entry per file. Without a square the key is 0, which leaves the XOR unchanged.
        EXPECT_EQ(position.state->ep_key, row.ep_square == no_square ? 0 : zobrist_ep[row.ep_square & 7])
            << row.fen;
    }
}

TEST(Fen, EnPassantSquareAfterE4IsKeptWithItsKey) {
    ASSERT_EQ(
        set_from_fen(position, game_history, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"),
        0);
    EXPECT_EQ(position.state->ep_square, 44);
    // A fixed key again, here with black to move and an en-passant square, so the parts that the
    // start position does not exercise are pinned down too.
    EXPECT_EQ(position.state->key, 0x8149920B9D6CCD32ULL);
}

// En-passant squares that no double step can have produced are dropped,
// leaving the same position (and key) as with '-'.
TEST(Fen, InconsistentEnPassantSquaresAreDropped) {
    struct Row {
        const char* with_ep;
        const char* without;
        const char* why;
    };
    // The square must lie behind an enemy pawn that has just moved two steps: on the right rank
    // for the side to move, empty, with the pawn in front of it and its origin empty. A check must
    // also be explained by that step. The knight on f3 and the rook on h1 check the king on e1
    // without any help from d7-d5, so the last move cannot have been that one.
    const Row rows[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1",
         "rank 3 with white to move"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d6 0 1", "4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 1",
         "rank 6 with black to move"},
        {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/3n4/3pP3/8/8/8/4K3 w - - 0 1", "square occupied"},
        {"4k3/8/8/3nP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3nP3/8/8/8/4K3 w - - 0 1", "no pawn on d5"},
        {"4k3/8/8/3PP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3PP3/8/8/8/4K3 w - - 0 1", "own pawn on d5"},
        {"4k3/3r4/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/3r4/8/3pP3/8/8/8/4K3 w - - 0 1", "origin d7 occupied"},
        {"4k3/8/8/3pP3/8/5n2/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/5n2/8/4K3 w - - 0 1",
         "check by a knight cannot follow a double step"},
        {"4k3/8/8/3pP3/8/8/8/4K2r w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K2r w - - 0 1",
         "check along a line the pawn never crossed"},
    };
    for (const Row& row : rows) {
        // The plain text goes first to give the key to match. If a dropped square still left its
        // mark in the key, the same position would have two keys and repetitions or table lookups
        // could miss it.
        ASSERT_EQ(set_from_fen(position, game_history, row.without), 0) << row.why;
        const uint64_t key = position.state->key;
        ASSERT_EQ(set_from_fen(position, game_history, row.with_ep), 0) << row.why;
        EXPECT_EQ(position.state->ep_square, no_square) << row.why;
        EXPECT_EQ(position.state->ep_key, 0u) << row.why;
        EXPECT_EQ(position.state->key, key) << row.why;
    }
}

TEST(Fen, ConsistentEnPassantSquaresAreKept) {
    struct Row {
        const char* fen;
        const char* ep;
    };
    // Only consistency is asked for, not a legal capture. With the king on a4 and the queen on h4,
    // taking on d3 would clear both d4 and e4 and open the rank, yet the square stays. The two
    // checks are allowed because the double step explains them: the pawn on d4 attacks c5, and
    // leaving d2 opens e1-b4.
    const Row rows[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "d6"},
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", "d6"},  // no pawn can take: still kept
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "d3"},
        {"8/8/8/8/k2Pp2Q/8/8/7K b - d3 0 1", "d3"},  // the capture itself is illegal
        {"8/8/8/2k5/3Pp3/8/8/7K b - d3 0 1", "d3"},  // checked by the pawn that moved
        {"8/8/8/8/1k1Pp3/8/8/4B2K b - d3 0 1", "d3"},  // check discovered through d2
    };
    for (const Row& row : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, row.fen), 0) << row.fen;
        EXPECT_EQ(position.state->ep_square, square_named(row.ep)) << row.fen;
        EXPECT_EQ(position.state->ep_key, zobrist_ep[file_of(square_named(row.ep))]) << row.fen;
    }
}

// Castling rights whose king or rook has left home are dropped.
TEST(Fen, CastlingRightsFollowKingsAndRooks) {
    struct Row {
        const char* fen;
        int rights;
    };
    // Each right depends on its own king and rook: no rook on h1 clears bit 1 (15 becomes 14),
    // none on a1 clears bit 2 (13), and a white king off e1 clears both (12). A piece on the
    // corner counts only if it is a rook of the right colour.
    const Row rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 15},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 14},
        {"r3k2r/8/8/8/8/8/8/4K2R w KQkq - 0 1", 13},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 12},
        {"4k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 7},
        {"r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 11},
        {"r2k3r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3},
        {"n3k2b/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3},  // not rooks on a8, h8
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, row.fen), 0) << row.fen;
        EXPECT_EQ(position.state->castling_rights, row.rights) << row.fen;
        // The key must follow the rights that were kept, not the letters in the text; otherwise
        // equal positions written differently would get different keys.
        EXPECT_EQ(position.state->castling_key, zobrist_castling[row.rights]) << row.fen;
    }
}

TEST(Fen, CheckersAndCheckMask) {
    ASSERT_EQ(set_from_fen(position, game_history, "4k3/8/8/8/8/8/8/r3K3 w - - 0 1"), 0);
    EXPECT_EQ(position.state->checkers, square_bb(SQ_A1));
    // The mask holds the squares where a move can end the check by capture or by blocking: the
    // checker and the squares between it and the king, but not the king's own square. These are
    // bits 56 to 59.
    EXPECT_EQ(position.state->check_mask, 0x0F00000000000000ULL);  // a1, b1, c1, d1

    ASSERT_EQ(set_from_fen(position, game_history, "4k3/8/8/8/8/3n4/8/4K3 w - - 0 1"), 0);
    EXPECT_EQ(position.state->checkers, square_bb(square_named("d3")));
    // A knight's check cannot be blocked, so its own square is the whole mask.
    EXPECT_EQ(position.state->check_mask, square_bb(square_named("d3")));

    ASSERT_EQ(set_from_fen(position, game_history, "4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 0);
    EXPECT_EQ(position.state->checkers, 0u);
    // Without a check the mask is empty rather than full, so it has a meaning only when checkers
    // is not 0.
    EXPECT_EQ(position.state->check_mask, 0u);
}

TEST(Fen, AttackersOfASquare) {
    // White is to move, but attackers are asked for either colour: the answer depends on the
    // colour passed in, not on the turn.
    ASSERT_EQ(set_from_fen(position, game_history, "4k3/8/8/3p4/8/8/1n6/R3K3 w - - 0 1"), 0);
    struct Row {
        const char* square;
        Color by;
        std::vector<const char*> attackers;
        const char* why;
    };
    // The target may be empty or occupied. On d1 the same square has a different set for each
    // colour, and the rook reaches it from a1 because b1 and c1 are empty.
    const Row rows[] = {
        {"e4", black, {"d5"}, "a pawn attacks diagonally forward"},
        {"c4", black, {"d5", "b2"}, "pawn and knight"},
        {"d4", black, {}, "pawns do not attack straight ahead"},
        {"d1", black, {"b2"}, "knight"},
        {"a8", white, {"a1"}, "a rook along the open file"},
        {"d1", white, {"a1", "e1"}, "rook and king"},
        {"d7", black, {"e8"}, "king"},
        {"e6", white, {}, "nothing reaches it"},
    };
    for (const Row& r : rows) {
        // The expected squares are ORed into one set, so their order in the row does not matter,
        // and an empty list stands for no attackers.
        Bitboard expected = 0;
        for (const char* s : r.attackers) expected |= square_bb(square_named(s));
        EXPECT_EQ(attackers_of(position, square_named(r.square), r.by), expected)
            << r.square << ": " << r.why;
    }

    // Every square, both colours, against the sets found by walking the rays.
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "4k3/8/8/8/3Q4/8/8/4K3 b - - 0 1"}) {
        // walked_attackers is given only a square and a colour, so the position has to be loaded
        // before the loop.
        ASSERT_EQ(set_from_fen(position, game_history, fen), 0) << fen;
        for (Square s = 0; s < 64; ++s)
            for (Color by : {white, black})
                ASSERT_EQ(attackers_of(position, s, by), core_test::walked_attackers(s, by))
                    << fen << " " << s;
    }
}

TEST(Fen, PinnedPieces) {
    // Bishop d2 pinned by the b4 bishop, rook e4 by the e8 rook, knight g3
    // by the h4 queen.
    ASSERT_EQ(set_from_fen(position, game_history, "4r2k/8/8/8/1b2R2q/6N1/3B4/4K3 w - - 0 1"), 0);
    // The three pins lie on different lines, two diagonals and a file, and each has exactly one
    // white piece between the slider and the king on e1. The set is that of the side to move.
    EXPECT_EQ(position.state->pinned,
              square_bb(square_named("d2")) | square_bb(square_named("e4")) | square_bb(square_named("g3")));
    // Two own pieces on the line: neither is pinned.
    ASSERT_EQ(set_from_fen(position, game_history, "4r2k/8/8/4N3/4R3/8/8/4K3 w - - 0 1"), 0);
    EXPECT_EQ(position.state->pinned, 0u);
    // An enemy piece in front of the slider blocks the pin.
    ASSERT_EQ(set_from_fen(position, game_history, "4r2k/8/4n3/8/4R3/8/8/4K3 w - - 0 1"), 0);
    // With the knight on e6 and the rook on e4 there are two pieces between e8 and e1, so moving
    // either one alone exposes nothing.
    EXPECT_EQ(position.state->pinned, 0u);
}

// Random texts: random placements (one king each plus random pieces, often
// with castling and en-passant fields that do not fit) and random edits of
// valid FENs. Whatever is accepted must be a position every later
// operation can work on: one king per side, consistent sets, and
// generation, counting, make and unmake agreeing with each other.
void exercise_accepted_position(const std::string& fen, std::mt19937& rng) {
    // Checked before anything else, as the steps below need a king on each side. A failed ASSERT
    // leaves only this helper; the caller's loop goes on with the next text, which sets the
    // position afresh.
    ASSERT_EQ(popcount(position.pieces[white_king]), 1) << fen;
    ASSERT_EQ(popcount(position.pieces[black_king]), 1) << fen;
    Bitboard all = 0;
    for (int p = 0; p < 12; ++p) {
        // pop_lowest takes the bit out of b, which is what ends the loop. Since board holds one
        // piece per square, a square found in two piece sets fails here for one of them.
        for (Bitboard b = position.pieces[p]; b;) ASSERT_EQ(position.board[pop_lowest(b)], p) << fen;
        all |= position.pieces[p];
    }
    // The other direction: occupied may hold no square that is missing from the piece sets.
    ASSERT_EQ(all, position.occupied) << fen;
    ASSERT_EQ(position.occupancy[white] | position.occupancy[black], position.occupied) << fen;

    // Each move needs a state of its own that stays alive until the move is unmade. The array has
    // one per ply, so its size and the loop bound below must change together.
    static BoardState states[12];
    std::vector<Move> played;
    for (int ply = 0; ply < 12; ++ply) {
        MoveList list;
        generate_legal(position, list);
        ASSERT_LE(list.count(), 256) << fen;
        // Counting and generating must agree at each position along the random line, not just at
        // its start.
        ASSERT_EQ(perft(position, 1), uint64_t(list.count())) << fen;
        // Mate or stalemate ends the line early; without this the modulo below would divide by
        // zero.
        if (list.count() == 0) break;
        const Move m = list.moves[rng() % list.count()];
        make_move(position, m, states[ply]);
        played.push_back(m);
    }
    // Moves are taken back last first, as each unmake returns to the state just before its move.
    while (!played.empty()) {
        unmake_move(position, played.back());
        played.pop_back();
    }
    // The text covers placement, side, rights, en-passant square and both clocks, so one
    // comparison shows that the whole line was undone.
    EXPECT_EQ(position_to_fen(position), fen) << "after unmaking";
}

TEST(Fen, RandomTextsNeverBreakTheEngine) {
    // A fixed seed gives the same sequence of texts on each run, so a failure can be repeated.
    std::mt19937 rng(31);
    const std::string letters = "PNBRQKpnbrqk";
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string fen;
        if (i % 2 == 0) {
            Piece board[64];
            for (Piece& p : board) p = no_piece;
            board[rng() % 64] = white_king;
            Square bk;
            // Drawn again until the square is free, or the black king could replace the white one.
            do bk = rng() % 64;
            while (board[bk] != no_piece);
            board[bk] = black_king;
            // Up to 23 more pieces, dropped without looking: they may replace a king, add another
            // or put pawns on the end ranks, which yields texts to refuse as well as texts to
            // accept.
            for (int extra = rng() % 24; extra > 0; --extra) board[rng() % 64] = Piece(rng() % 12);
            for (int row = 0; row < 8; ++row) {
                for (int file = 0; file < 8; ++file) {
                    Piece p = board[row * 8 + file];
                    // Each empty square is written as its own '1', which the parser takes because
                    // it adds up digits without asking for the shortest form.
                    fen += p == no_piece ? '1' : PIECE_LETTERS[p];
                }
                if (row < 7) fen += '/';
            }
            fen += rng() % 2 ? " w " : " b ";
            std::string rights;
            for (char c : std::string("KQkq"))
                if (rng() % 2) rights += c;
            fen += rights.empty() ? "-" : rights;
            fen += ' ';
            // Two texts in three name an en-passant square, drawn from the whole board, so it
            // often does not fit the position and has to be dropped.
            fen += rng() % 3 ? square_text(rng() % 64) : "-";
            fen += " 0 1";
        } else {
            const char* bases[] = {
                "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
                "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
            };
            fen = bases[rng() % 3];
            const std::string alphabet = letters + "12345678/ -wbKQkqacdeh0";
            // One to three edits, each replacing, inserting or erasing a character, keep the text
            // close to a valid FEN, so errors turn up in single fields. The text cannot become
            // empty, as the bases are far longer than three characters.
            for (int edits = 1 + rng() % 3; edits > 0; --edits) {
                const size_t at = rng() % fen.size();
                switch (rng() % 3) {
                    case 0:
                        fen[at] = alphabet[rng() % alphabet.size()];
                        break;
                    case 1:
                        fen.insert(fen.begin() + at, alphabet[rng() % alphabet.size()]);
                        break;
                    default:
                        fen.erase(at, 1);
                        break;
                }
            }
        }
        if (set_from_fen(position, game_history, fen) != 0) continue;
        ++accepted;
        // The written-back text is passed on, not the random one: runs of '1' and dropped rights
        // or squares would make the raw text differ from what the writer gives after unmaking.
        exercise_accepted_position(position_to_fen(position), rng);
    }
    // Guards against a test that passes because nearly all of the 4000 texts were refused and
    // hardly any position was exercised.
    EXPECT_GT(accepted, 300);
}

TEST(FenWriter, WritesBackWhatTheParserRead) {
    // These texts are already in the writer's form, with rights that fit the board and an
    // en-passant square that can be used, so they must come back character for character.
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 5 41",
        "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 17 1",
    };
    for (const char* fen : fens) {
        ASSERT_EQ(set_from_fen(position, game_history, fen), 0) << fen;
        EXPECT_EQ(position_to_fen(position), fen);
    }
}

// The move number counts on from the FEN's, up by one after each black
// move; null moves count as plies.
TEST(FenWriter, MoveNumberCountsOnFromTheFen) {
    struct Row {
        const char* fen;
        const char* moves;
        const char* expected;
    };
    // From "w - - 12 40", a1b1 gives 13 40 and h1g1 then 14 41, as only black's move raises the
    // number. A pawn move sets the clock back to 0, so after e2e4 e7e5 g1f3 it is 1. Without
    // clocks the count starts from 0 and 1, and black's first move gives 1 2.
    const Row rows[] = {
        {"startpos", "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"startpos", "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
        {"startpos", "e2e4 e7e5 g1f3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        {"8/8/8/8/8/8/8/K6k w - - 12 40", "", "8/8/8/8/8/8/8/K6k w - - 12 40"},
        {"8/8/8/8/8/8/8/K6k w - - 12 40", "a1b1", "8/8/8/8/8/8/8/1K5k b - - 13 40"},
        {"8/8/8/8/8/8/8/K6k w - - 12 40", "a1b1 h1g1", "8/8/8/8/8/8/8/1K4k1 w - - 14 41"},
        {"8/8/8/8/8/8/8/K6k b - - 12 40", "h1g1", "8/8/8/8/8/8/8/K5k1 w - - 13 41"},
        {"8/8/8/8/8/8/8/K6k b - - 12 40", "h1g1 a1b1", "8/8/8/8/8/8/8/1K4k1 b - - 14 41"},
        {"8/8/8/8/8/8/8/K6k b - - hmvc 12; fmvn 40;", "h1g1", "8/8/8/8/8/8/8/K5k1 w - - 1 41"},
        {"8/8/8/8/8/8/8/K6k b - -", "h1g1", "8/8/8/8/8/8/8/K5k1 w - - 1 2"},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, r.fen), 0) << r.fen;
        ASSERT_TRUE(test_helpers::play(r.moves)) << r.fen << " moves " << r.moves;
        EXPECT_EQ(position_to_fen(position), r.expected) << r.fen << " moves " << r.moves;
    }

    // The null moves of a search: black's pass ends move 40.
    ASSERT_EQ(set_from_fen(position, game_history, "8/8/8/8/8/8/8/K6k w - - 12 40"), 0);
    // One state for each null move, both needed until the moves are taken back.
    BoardState pass[2];
    make_null_move(position, pass[0]);
    // A null move leaves the halfmove clock at 12; only the side and, after black's pass, the move
    // number change.
    EXPECT_EQ(position_to_fen(position), "8/8/8/8/8/8/8/K6k b - - 12 40");
    make_null_move(position, pass[1]);
    EXPECT_EQ(position_to_fen(position), "8/8/8/8/8/8/8/K6k w - - 12 41");
    // position outlives this test while pass does not, so both null moves are undone before the
    // array goes out of scope.
    unmake_null_move(position);
    unmake_null_move(position);
}

}  // namespace
