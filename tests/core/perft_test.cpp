// Perft: the published counts for the usual test positions at depths that
// run in a moment; deeper runs live in tests/deep.
#include "core/perft.h"

#include <gtest/gtest.h>

#include "core/notation.h"
#include "tests/core/perft_rows.h"
#include "tests/test_helpers.h"

namespace {

// Runs all depths on one setup. That works only because perft takes back what it plays, which the
// last test of this file checks separately.
TEST(Perft, StartPosition) {
    ASSERT_EQ(set_from_fen(position, game_history, "startpos"), 0);
    const uint64_t expected[] = {20, 400, 8902, 197281, 4865609};
    // Depth 1 is stored at index 0, hence the offset. The lowest failing depth shows how many
    // plies are needed to reach the error.
    for (int depth = 1; depth <= 5; ++depth) EXPECT_EQ(perft(position, depth), expected[depth - 1]) << depth;
}

TEST(Perft, StandardPositions) {
    // Repeating one FEN at rising depths narrows a failure down: if depth 1 holds and depth 2 does
    // not, the fault shows only after a move has been made. Position 4 and its mirror swap the
    // colours and the side to move, so both must give 422333; a difference means that code for one
    // colour departs from the other.
    const PerftRow rows[] = {
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1, 48},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 4085603},
        {"position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
        {"position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6, 11030083},
        {"position 4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
        {"position 4 mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4,
         422333},
        {"position 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4, 2103487},
        {"position 6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4,
         3894594},
        // Smaller positions aimed at one rule each.
        {"en passant discovers check", "8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", 4, 5850},
        {"castling through check", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3, 13744},
        {"promotions", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 4, 182838},
    };
    // Leaves the castling argument at its default, so these rows are set up with the ordinary
    // rules.
    expect_perft_rows(rows);
}

// Fischer random and double Fischer random chess (set with the Chess960
// option): start positions, castling in all its shapes, and positions
// reached by random games with castling rights left. The counts are a
// reference engine's.
TEST(Perft, FischerRandomPositions) {
    // The first row must give the same 4865609 as the ordinary start position, since the mode may
    // not change normal castling. With the queen on a1, rook on b1 and king on f1, castling would
    // put the king on c1 and the rook on d1; b1 is then empty and the queen attacks c1, so the
    // king's path must be judged with the rook gone. The two rows with rooks on a1 and b1 differ
    // only in the right, B or Q, and their counts, 14954 and 14576, show that the named rook
    // matters.
    const PerftRow rows[] = {
        {"start position in Chess960 mode", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5,
         4865609},
        {"Fischer random 0", "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 5, 4975808},
        {"Fischer random 959", "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w KQkq - 0 1", 5, 4973573},
        {"double Fischer random", "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 5, 5023155},
        {"double Fischer random, black to move", "nrbkqbrn/pppppppp/8/8/8/8/PPPPPPPP/BRNKQBNR b KQkq - 0 1",
         5, 3883921},
        {"file letters", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 5, 8146062},
        {"king on g1 stays, rook h1 to f1", "r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1", 5, 7387842},
        {"king on c1 stays, rook a1 to d1", "rrk5/pppppppp/8/8/8/8/PPPPPPPP/RRK5 w KQkq - 0 1", 5, 1416653},
        {"rook on f1 stays, king b1 to g1", "1k3r2/pppppppp/8/8/8/8/PPPPPPPP/1K3R2 w KQkq - 0 1", 5, 7079357},
        {"rook on d1 stays, king e1 to c1", "3rk3/pppppppp/8/8/8/8/PPPPPPPP/3RK3 w KQkq - 0 1", 5, 3899314},
        {"king f1 and rook g1 swap", "5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w KQkq - 0 1", 5, 2431104},
        {"king b1 and rook c1 change sides", "1rk5/pppppppp/8/8/8/8/PPPPPPPP/1RK5 w KQkq - 0 1", 5, 2403274},
        {"king b1, rook a1: king to c1, rook to d1", "rk6/pppppppp/8/8/8/8/PPPPPPPP/RK6 w KQkq - 0 1", 5,
         1856047},
        {"castling rook shields c1 from the queen on a1", "7k/8/8/8/8/8/8/qR3K2 w Q - 0 1", 4, 40036},
        {"castling rook shields g1 from the rook on h1", "4k3/8/8/8/8/8/8/2K3Rr w K - 0 1", 4, 21824},
        {"queen beyond the rook on the first rank, black", "Qr3k2/8/8/8/8/8/8/4K3 b q - 0 1", 4, 44823},
        {"rook path attacked, king path safe", "1r2k3/8/8/8/8/8/8/R4K2 w Q - 0 1", 4, 60150},
        {"king path attacked on the far side", "4r1k1/8/8/8/8/8/8/1K5R w K - 0 1", 4, 57010},
        {"path blocked by a piece the king must cross", "4k3/8/8/8/8/8/8/1K3B1R w K - 0 1", 4, 12719},
        {"path blocked only on the rook's way", "4k3/8/8/8/8/8/8/RN3K2 w Q - 0 1", 4, 8386},
        {"inner rook named by its file", "4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", 4, 14954},
        {"outer rook with an inner one beside it", "4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1", 4, 14576},
        {"two rooks on the king side, the inner named", "4k3/8/8/8/8/8/8/4K1RR w G - 0 1", 4, 12409},
        {"all four rights, kings on b and g", "r1k3r1/pppppppp/8/8/8/8/PPPPPPPP/R1K3R1 w KQkq - 0 1", 5,
         8675434},
        {"walk: white queen side left",
         "nrn1k2r/1pqpp1bp/p3b3/5ppP/1Pp2P2/P2PN1P1/2PQP3/BB1R1R1K w hb - 3 15", 4, 1385913},
        {"walk: both sides", "qrnnkrbb/2pp1pp1/pp2p2p/8/P2P4/8/1PP1PPPP/QRNNKRBB w FBfb - 0 5", 4, 400512},
        {"walk: black to move", "1rnqkbbr/3ppp1p/1n6/ppp3p1/3PP1PP/P7/1PPN1P2/NRBBQK1R b HBhb - 0 7", 4,
         477018},
        {"walk: rook g8 side", "rkq1b1rb/pnp1ppp1/4n2p/1p1N4/1PP5/P5P1/3PPP1P/RKQ1BNRB b GAga - 0 6", 4,
         740153},
        {"walk: queen on g3", "r2k1nrb/p2bp1pp/1pp5/3p1p2/2nPP2P/3Q2q1/PPP2PPR/BNKR1BN1 w ga - 1 9", 4,
         1950272},
        {"walk: both white rights", "1rn2rkq/pp1p1b2/2n1p1pp/2P2p2/1P1QP3/P1P5/B4B1P/R1KN1N1R w HA - 0 15", 4,
         1287172},
        {"walk: king c1", "1qrnbbkr/pppp1pp1/1n2p2p/8/2P5/5N2/PPQPPPPP/N1KR1BBR b hc - 1 4", 4, 563343},
        {"walk: rooks a and d", "brn1kbqr/pppp1pp1/3n4/2P1p2p/PP6/3P4/4PPPP/RNKRQBBN b DA - 0 5", 4, 394705},
        {"walk: outermost and inner", "1nkbbrqn/rpppp1pp/p7/5p2/8/8/PPPPPPPP/R1KBBRQN w FAf - 0 4", 4,
         353601},
        {"walk: en passant and castling",
         "b1rnk1rn/2qpp2p/1pp4b/pP3pp1/2N2P2/1N6/P1PPP1PP/2KRQRBB w gc - 1 8", 4, 1188818},
    };
    // The flag holds for the entire table, the ordinary start position included.
    expect_perft_rows(rows, true);
}

// Covers both ways of having no move, in check and not in check. Perft must give 0 for them and
// not count the final position itself as a node.
TEST(Perft, PositionsWithoutMoves) {
    const char* fens[] = {
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // fool's mate
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",  // stalemate
    };
    for (const char* fen : fens) {
        ASSERT_EQ(set_from_fen(position, game_history, fen), 0) << fen;
        // Depth 1 ends in the counting of the last ply, while depths 2 and 3 have to go through an
        // empty move list first. Each path has to arrive at 0.
        for (int depth = 1; depth <= 3; ++depth) EXPECT_EQ(perft(position, depth), 0u) << fen;
    }
    // The contrast to the stalemate above: the rook covers g8 and g7 but h7 stays free, so the
    // count must be exactly 1.
    ASSERT_EQ(set_from_fen(position, game_history, "7k/8/5K2/8/8/8/8/6R1 b - - 0 1"), 0);  // only Kh8-h7
    EXPECT_EQ(perft(position, 1), 1u);
}

// Compares the text form, the state pointer, the key and the side to move, since an error in
// taking moves back could leave one of them wrong while the others look right.
TEST(Perft, LeavesThePositionAsItWas) {
    ASSERT_EQ(set_from_fen(position, game_history,
                           "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
              0);
    // Castling first means perft starts from a position reached by a move, with black to move and
    // white's castling rights spent, rather than from one just set up.
    ASSERT_TRUE(test_helpers::play("e1g1"));
    const std::string fen = position_to_fen(position);
    // The pointer is kept to check that perft comes back to the same state object, not merely to
    // an equal one.
    const BoardState* state = position.state;
    // Copied by value. Reading it through the pointer afterwards would compare the live key with
    // itself and hide a change.
    const uint64_t key = state->key;
    // The count is ignored, as only the effect on the position matters here. Depth 3 makes sure
    // that moves are made and taken back on several levels.
    perft(position, 3);
    EXPECT_EQ(position_to_fen(position), fen);
    EXPECT_EQ(position.state, state);
    EXPECT_EQ(position.state->key, key);
    EXPECT_EQ(position.side_to_move, black);
}

}  // namespace
