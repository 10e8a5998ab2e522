// make_move / unmake_move / record_move: keys, rights, repetition counts,
// and exact restoration over random games; and the null move.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/attacks.h"
#include "core/notation.h"
#include "core/perft.h"
#include "core/zobrist.h"
#include "tests/core/core_helpers.h"
#include "tests/test_helpers.h"

namespace {

using core_test::square_named;
using core_test::walked_attackers;
using core_test::walked_attacks;
using test_helpers::play;

// Key expected for the starting position with White to move and all four castling rights. Two
// knights going out and back must reproduce it exactly, whatever route the incremental updates
// took.
constexpr uint64_t START_KEY = 0x68B87F3759AFA0CDULL;

// The literal keys tie the test to the hash tables in use: new table values, or a different rule
// for when an en-passant square counts, make it fail. The square is kept only when a pawn can take
// there, so e2e4 leaves none, while d7d5 beside the white pawn on e5 leaves d6.
TEST(MakeMove, KeysAndEnPassantAfterOpeningMoves) {
    ASSERT_EQ(set_from_fen(position, game_history, "startpos"), 0);
    ASSERT_TRUE(play("e2e4"));
    EXPECT_EQ(position.state->ep_square, no_square);  // no black pawn can take on e3
    EXPECT_EQ(position.state->halfmove_clock, 0);
    EXPECT_EQ(position.state->castling_rights, 15);
    EXPECT_EQ(position.state->key, 0xC726E94E6958A1B3ULL);

    ASSERT_TRUE(play("g8f6 e4e5 d7d5"));
    EXPECT_EQ(position.state->ep_square, square_named("d6"));
    EXPECT_EQ(position.state->key, 0xAB9E87399D51CFA1ULL);

    // The parser builds the same key for the same position.
    ASSERT_EQ(set_from_fen(position, game_history,
                           "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"),
              0);
    EXPECT_EQ(position.state->key, 0xAB9E87399D51CFA1ULL);
}

// The clock and the distance from the last null move run separately. Pawn moves and captures reset
// the clock, as e2e4 and f3d4 do here, but plies_from_null goes on counting from the FEN, so after
// 2 + 1 + 2 plies it is 5.
TEST(MakeMove, HalfmoveClockAndCapturedPiece) {
    ASSERT_EQ(set_from_fen(position, game_history, "startpos"), 0);
    ASSERT_TRUE(play("g1f3 b8c6"));
    EXPECT_EQ(position.state->halfmove_clock, 2);
    EXPECT_EQ(position.state->captured, no_piece);
    ASSERT_TRUE(play("e2e4"));
    EXPECT_EQ(position.state->halfmove_clock, 0);
    ASSERT_TRUE(play("c6d4 f3d4"));
    EXPECT_EQ(position.state->halfmove_clock, 0);
    EXPECT_EQ(position.state->captured, black_knight);
    EXPECT_EQ(position.state->plies_from_null, 5);
}

// The count includes the current occurrence, so a position seen for the first time has 1 and the
// start position after one knight round trip has 2.
TEST(MakeMove, RepetitionCounts) {
    ASSERT_EQ(set_from_fen(position, game_history, "startpos"), 0);
    ASSERT_TRUE(play("g1f3 g8f6 f3g1 f6g8"));
    EXPECT_EQ(position.state->key, START_KEY);
    EXPECT_EQ(position.state->repetitions, 2);
    ASSERT_TRUE(play("g1f3"));
    EXPECT_EQ(position.state->repetitions, 2);  // as after the first g1f3
    ASSERT_TRUE(play("g8f6 f3g1 f6g8"));
    EXPECT_EQ(position.state->repetitions, 3);

    // An irreversible move closes the window.
    ASSERT_TRUE(play("e2e4 e7e5 g1f3 g8f6 f3g1 f6g8"));
    EXPECT_EQ(position.state->repetitions, 2);

    // The window never reaches behind the FEN.
    ASSERT_EQ(
        set_from_fen(position, game_history, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 30 1"), 0);
    // The FEN sets the clock to 30, but no earlier states exist. After three plies the clock alone
    // would allow looking back 33 plies, so the search must also be bounded by the plies played
    // since the FEN. The fourth ply restores the FEN position, which does count, giving 2.
    ASSERT_TRUE(play("g1f3 g8f6 f3g1"));
    EXPECT_EQ(position.state->repetitions, 1);
    ASSERT_TRUE(play("f6g8"));
    EXPECT_EQ(position.state->repetitions, 2);
}

// The rows show the bits of the rights mask: 1 for White's king side, 2 for White's queen side, 4
// and 8 for Black's. A move clears rights by its origin and by its destination: a1a8 clears 2 for
// the rook that left and 8 for the rook taken, so 15 becomes 5.
TEST(MakeMove, CastlingRights) {
    struct Row {
        const char* fen;
        const char* moves;
        int rights_after;
        const char* why;
    };
    const Row rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", 12, "king move"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1 e8f8 f1e1 f8e8", 0, "return does not restore"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 12, "castling"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1b1", 13, "a1 rook"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1g1", 14, "h1 rook"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8b8", 7, "a8 rook"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8g8", 11, "h8 rook"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 5, "rook takes rook"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", 10, "black rook takes rook"},
        {"r3k2r/6P1/8/8/8/8/8/R3K2R w KQkq - 0 1", "g7h8q", 11, "promotion takes rook"},
        {"r3k2r/8/8/8/8/8/6b1/R3K2R b KQkq - 0 1", "g2h1", 14, "rook taken at home"},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "e1f1", 0, "no rights stay none"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, row.fen), 0) << row.why;
        ASSERT_TRUE(play(row.moves)) << row.why;
        EXPECT_EQ(position.state->castling_rights, row.rights_after) << row.why;
        // The castling key is looked up by the whole mask, not combined from one number per right,
        // so it must be replaced whenever the mask changes.
        EXPECT_EQ(position.state->castling_key, zobrist_castling[row.rights_after]) << row.why;
    }
}

TEST(MakeMove, CastlingMovesTheRook) {
    struct Row {
        const char* fen;
        const char* move;
        const char* rook_from;
        const char* rook_to;
    };
    const Row rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "h1", "f1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "a1", "d1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "h8", "f8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "a8", "d8"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, row.fen), 0);
        // Read before the move, because play hands the turn to the other side and the rook must
        // belong to the side that castled.
        const Color us = position.side_to_move;
        ASSERT_TRUE(play(row.move)) << row.move;
        EXPECT_EQ(position.board[square_named(row.rook_from)], no_piece) << row.move;
        EXPECT_EQ(position.board[square_named(row.rook_to)], make_piece(rook, us)) << row.move;
        // Castling is neither a pawn move nor a capture, so the clock goes from the FEN's 0 to 1.
        EXPECT_EQ(position.state->halfmove_clock, 1) << row.move;
    }
}

// In en passant the captured pawn does not stand on the destination: the move ends on d6 but d5
// must be emptied. A capturing promotion changes three piece sets at once, as the pawn and the
// rook vanish and a queen appears.
TEST(MakeMove, EnPassantAndPromotionEditTheBoard) {
    ASSERT_EQ(set_from_fen(position, game_history, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"), 0);
    ASSERT_TRUE(play("e5d6"));
    EXPECT_EQ(position.board[square_named("d5")], no_piece);
    EXPECT_EQ(position.board[square_named("d6")], white_pawn);
    EXPECT_EQ(position.state->captured, black_pawn);
    EXPECT_EQ(position.pieces[black_pawn], 0u);

    ASSERT_EQ(set_from_fen(position, game_history, "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1"), 0);
    ASSERT_TRUE(play("a7b8q"));
    EXPECT_EQ(position.board[square_named("b8")], white_queen);
    EXPECT_EQ(position.pieces[white_pawn], 0u);
    EXPECT_EQ(position.pieces[black_rook], 0u);
    EXPECT_EQ(position.state->captured, black_rook);
    EXPECT_EQ(position.state->checkers, square_bb(square_named("b8")));  // the new queen checks
}

// Moving a piece this way updates the board array, the piece set and both occupancies, but not the
// key. Code that relocates a piece as part of a real move has to account for the key itself.
TEST(MakeMove, RelocatePiece) {
    ASSERT_EQ(set_from_fen(position, game_history, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), 0);
    const uint64_t key = position.state->key;
    relocate_piece(position, SQ_A1, square_named("d4"));
    EXPECT_EQ(position.board[SQ_A1], no_piece);
    EXPECT_EQ(position.board[square_named("d4")], white_rook);
    EXPECT_EQ(position.pieces[white_rook], square_bb(square_named("d4")));
    EXPECT_EQ(position.occupancy[white], square_bb(square_named("d4")) | square_bb(SQ_E1));
    EXPECT_EQ(position.occupied, position.occupancy[white] | square_bb(SQ_E8));
    EXPECT_EQ(position.state->key, key);
}

// Each played move adds one state behind the FEN's root, so three plies give four entries. The
// links are raw addresses into game_history, so its growth must not move the earlier entries.
TEST(MakeMove, RecordMoveKeepsTheChainInGameHistory) {
    ASSERT_EQ(set_from_fen(position, game_history, "startpos"), 0);
    ASSERT_TRUE(play("e2e4 e7e5 g1f3"));
    EXPECT_EQ(game_history.size(), 4u);
    EXPECT_EQ(position.state, &game_history.back());
    const BoardState* s = position.state;
    for (int i = 3; i > 0; --i) {
        EXPECT_EQ(s->previous, &game_history[i - 1]);
        s = s->previous;
    }
    EXPECT_EQ(s->previous, nullptr);
}

// --- Random games: make/unmake restore everything, and every incrementally
// kept field equals a from-scratch computation.

struct Snapshot {
    // The copied Position holds only a pointer to its state, and that storage is reused by later
    // games. The state is therefore also copied by value, for the comparison with the parser,
    // while the pointer itself serves the unmake check.
    Position position;
    std::string fen;
    BoardState state;
};

// A failing ASSERT returns from this helper only, so the caller continues with its next snapshot.
void expect_same_position(const Position& a, const std::string& context) {
    for (Square s = 0; s < 64; ++s) ASSERT_EQ(position.board[s], a.board[s]) << context << " square " << s;
    for (int p = 0; p < 12; ++p) ASSERT_EQ(position.pieces[p], a.pieces[p]) << context;
    ASSERT_EQ(position.occupancy[white], a.occupancy[white]) << context;
    ASSERT_EQ(position.occupancy[black], a.occupancy[black]) << context;
    ASSERT_EQ(position.occupied, a.occupied) << context;
    ASSERT_EQ(position.side_to_move, a.side_to_move) << context;
    // Compared by address: unmaking must step back to the very state object that was current
    // before the move, not to an equal copy.
    ASSERT_EQ(position.state, a.state) << context;
}

// Own pieces whose removal lets an enemy slider see our king.
Bitboard pinned_by_brute_force(Color us) {
    const Color them = us ^ 1;
    const Square k = king_square(position, us);
    // The piece sets lie in two blocks of six, one per colour, so this pointer can be indexed by
    // piece type alone.
    const Bitboard* theirs = position.pieces + 6 * them;
    Bitboard pinned = 0;
    for (Bitboard b = position.occupancy[us] & ~square_bb(k); b;) {
        const Square s = pop_lowest(b);
        const Bitboard without = position.occupied ^ square_bb(s);
        const Bitboard rooks = theirs[rook] | theirs[queen], bishops = theirs[bishop] | theirs[queen];
        // Only squares the king sees newly once the piece is gone count, so a slider already
        // giving check does not make unrelated pieces look pinned. With a king on e1, a knight on
        // c3 and an enemy bishop on b4, the ray stops at c3, and reaches b4 only without the
        // knight.
        if ((walked_attacks(k, without, true) & ~walked_attacks(k, position.occupied, true) & rooks) ||
            (walked_attacks(k, without, false) & ~walked_attacks(k, position.occupied, false) & bishops))
            pinned |= square_bb(s);
    }
    return pinned;
}

int repetitions_by_brute_force() {
    const BoardState* st = position.state;
    // The smaller bound also keeps the walk on states that exist. From a FEN with clock 2, one
    // quiet ply gives clock 3 but plies_from_null 1, so only one step back is taken.
    const int window = std::min(st->halfmove_clock, st->plies_from_null);
    int count = 1;
    const BoardState* s = st;
    for (int d = 1; d <= window; ++d) {
        s = s->previous;
        // At an odd distance the other side was to move, so such a position cannot be a
        // repetition.
        if (d % 2 == 0 && s->key == st->key) ++count;
    }
    return count;
}

// Parsing the FEN replaces the global position and its history, so this may run only once the game
// has been unmade. Repetitions, the captured piece and plies_from_null are not compared, since
// they depend on moves a FEN does not carry.
void check_against_scratch(const Snapshot& snap, const std::string& context) {
    ASSERT_EQ(set_from_fen(position, game_history, snap.fen, snap.position.chess960), 0)
        << context << " " << snap.fen;
    const BoardState& parsed = *position.state;
    const BoardState& made = snap.state;
    EXPECT_EQ(made.piece_key, parsed.piece_key) << context;
    EXPECT_EQ(made.castling_key, parsed.castling_key) << context;
    EXPECT_EQ(made.ep_key, parsed.ep_key) << context;
    EXPECT_EQ(made.side_key, parsed.side_key) << context;
    EXPECT_EQ(made.key, parsed.key) << context;
    EXPECT_EQ(made.castling_rights, parsed.castling_rights) << context;
    EXPECT_EQ(made.ep_square, parsed.ep_square) << context;
    EXPECT_EQ(made.checkers, parsed.checkers) << context;
    EXPECT_EQ(made.pinned, parsed.pinned) << context;
    // The check mask is compared only when there is a check; its value otherwise is not part of
    // what this test demands.
    if (made.checkers) {
        EXPECT_EQ(made.check_mask, parsed.check_mask) << context;
    }
}

TEST(MakeMove, RandomGamesRestoreAndMatchScratch) {
    struct Start {
        const char* fen;
        bool chess960;
    };
    const Start fens[] = {
        {"startpos", false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", false},
        {"r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq - 0 1", false},  // promotions onto rook corners
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", false},  // many double steps, en passant
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", false},
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false},  // sparse: repetitions happen
        // Fischer random and double Fischer random starts, castling of every shape.
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
        {"r1k3r1/pppppppp/8/8/8/8/PPPPPPPP/R1K3R1 w KQkq - 0 1", true},
        {"5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w KQkq - 0 1", true},
        {"r5kr/8/8/8/8/8/8/R5KR w KQkq - 0 1", true},
        {"rk5r/8/8/8/8/8/8/1R3KR1 b KQkq - 0 1", true},
        {"1r2k1rr/8/8/8/8/8/8/RR2K2R w KBgb - 0 1", true},
    };
    // The fixed seed gives the same random sequence on every run, so a failure can be repeated.
    // Adding, removing or reordering start positions changes the games that follow.
    std::mt19937 rng(2024);
    int plies_checked = 0;
    for (const auto& [fen, chess960] : fens) {
        for (int game = 0; game < 14; ++game) {
            ASSERT_EQ(set_from_fen(position, game_history, fen, chess960), 0) << fen;
            std::vector<Snapshot> before;
            std::vector<Move> moves;
            std::vector<Snapshot> after;
            // make_move links these entries into the chain, so each must stay in place until its
            // move is unmade. One entry per ply suffices because a game is fully unmade before the
            // next one starts; the size must match the ply limit below.
            static BoardState states[100];
            for (int ply = 0; ply < 100; ++ply) {
                MoveList list;
                generate_legal(position, list);
                ASSERT_EQ(perft(position, 1), uint64_t(list.count())) << position_to_fen(position);
                // Only mate or stalemate ends a game early. Draws by repetition or by the clock
                // are played on, which lets repetition counts grow in the sparse positions.
                if (list.count() == 0) break;
                const Move m = list.moves[rng() % list.count()];
                before.push_back({position, position_to_fen(position), *position.state});
                make_move(position, m, states[ply]);
                moves.push_back(m);
                const std::string context = std::string(fen) + " after " + move_to_text(m);
                // The turn has already passed, so this is the opponent of the side that just
                // moved: its king is the one tested for checks and pins. The mover's own king must
                // not be attacked at all, which tests the legality of the generated move.
                const Color us = position.side_to_move;
                EXPECT_EQ(position.state->checkers, walked_attackers(king_square(position, us), us ^ 1))
                    << context;
                EXPECT_EQ(position.state->pinned, pinned_by_brute_force(us)) << context;
                EXPECT_EQ(position.state->repetitions, repetitions_by_brute_force()) << context;
                EXPECT_EQ(walked_attackers(king_square(position, us ^ 1), us), 0u) << context;
                after.push_back({position, position_to_fen(position), *position.state});
                ++plies_checked;
            }
            // Moves are undone last to first, since each unmake relies on the board its own move
            // left behind. Testing before the decrement lets the unsigned index stop at 0 without
            // wrapping.
            for (size_t i = moves.size(); i-- > 0;) {
                unmake_move(position, moves[i]);
                expect_same_position(before[i].position,
                                     std::string(fen) + " unmake " + move_to_text(moves[i]));
            }
            for (const Snapshot& snap : after) check_against_scratch(snap, fen);
        }
    }
    // Guards against the loops passing with little tested, for example if games ended at once. The
    // ceiling is 18 starts of 14 games and 100 plies, or 25200.
    EXPECT_GT(plies_checked, 5000);
}

TEST(NullMove, FlipsTheSideAndDropsEnPassant) {
    ASSERT_EQ(
        set_from_fen(position, game_history, "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPP2PPP/RNBQKBNR b KQkq e3 0 3"),
        0);
    BoardState* root = position.state;
    // Squares count from a8 = 0 along the rows, so e3 is row 5, file 4: 5 * 8 + 4 = 44. The black
    // pawn on d4 can take there, so the square is really set before the null move drops it.
    ASSERT_EQ(root->ep_square, 44);
    const uint64_t key = root->key;
    BoardState fresh;
    make_null_move(position, fresh);
    EXPECT_EQ(position.state, &fresh);
    EXPECT_EQ(position.side_to_move, white);
    EXPECT_EQ(fresh.previous, root);
    EXPECT_EQ(fresh.ep_square, 255);
    EXPECT_EQ(fresh.ep_key, 0u);
    // Only two parts of the key change: the side is flipped, and the old en-passant part is
    // cancelled by a second XOR.
    EXPECT_EQ(fresh.key, key ^ zobrist_side ^ root->ep_key);
    EXPECT_EQ(fresh.side_key, root->side_key ^ zobrist_side);
    // Zero closes the repetition window, so positions before the null move are not counted, even
    // though the halfmove clock is carried over unchanged.
    EXPECT_EQ(fresh.plies_from_null, 0);
    EXPECT_EQ(fresh.repetitions, 1);
    EXPECT_EQ(fresh.halfmove_clock, root->halfmove_clock);
    EXPECT_EQ(fresh.castling_rights, root->castling_rights);
    unmake_null_move(position);
    EXPECT_EQ(position.state, root);
    EXPECT_EQ(position.side_to_move, black);
}

// After the null move the new side to move has the checks, pins and key that
// the same board set from a FEN with that side to move (and no en-passant
// square) has: the knight on c3 is pinned by the bishop on b4 once White is
// to move, three white pieces at once in the second row, and the pin of the
// side that passed is gone in the third.
TEST(NullMove, CheckInformationIsTheNewSideToMoves) {
    const std::pair<const char*, const char*> rows[] = {
        {"4k3/8/8/8/1b6/2N5/8/4K3 b - - 0 1", "4k3/8/8/8/1b6/2N5/8/4K3 w - - 0 1"},
        {"4k3/8/8/8/1b5q/2N5/5P2/r1B1K3 b - - 0 1", "4k3/8/8/8/1b5q/2N5/5P2/r1B1K3 w - - 0 1"},
        {"4k3/4n3/8/8/8/8/8/4RK2 b - - 0 1", "4k3/4n3/8/8/8/8/8/4RK2 w - - 0 1"},
        {"4k3/8/8/q1pP3K/8/8/8/8 w - c6 0 1", "4k3/8/8/q1pP3K/8/8/8/8 b - - 0 1"},
    };
    for (const auto& [fen, passed] : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, passed), 0) << passed;
        // Copied by value because the next set_from_fen replaces the state this pointer leads to.
        const BoardState expected = *position.state;
        ASSERT_EQ(set_from_fen(position, game_history, fen), 0) << fen;
        BoardState fresh;
        make_null_move(position, fresh);
        EXPECT_EQ(fresh.checkers, expected.checkers) << fen;
        EXPECT_EQ(fresh.pinned, expected.pinned) << fen;
        EXPECT_EQ(fresh.key, expected.key) << fen;
        // The position still points at the local state, so the null move has to be undone before
        // that object goes out of scope.
        unmake_null_move(position);
    }
}

// Pieces of both sides count, not just those of the side to move: in the third row White is to
// move and the only knight is Black's, yet the answer is true.
TEST(NullMove, NeedsAPieceBesidesKingsAndPawns) {
    const std::pair<const char*, bool> rows[] = {
        {"4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", false},
        {"4k3/pppp4/8/8/8/8/PPPP4/4KN2 w - - 0 1", true},
        {"4k1n1/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false},
    };
    for (auto [fen, expected] : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, fen), 0) << fen;
        EXPECT_EQ(null_move_material(position), expected) << fen;
    }
}

}  // namespace
