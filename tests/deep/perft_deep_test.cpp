// Deep perft runs over the usual test positions (minutes in total, so they
// carry the "deep" label and stay out of the default test run).
#include <gtest/gtest.h>

#include "core/perft.h"
#include "core/position.h"
#include "tests/core/perft_rows.h"
#include "tests/test_helpers.h"

namespace {

// Walks move trees from two tables whose rows give a label, a FEN, a depth and the expected number
// of paths of that length, and leaves the walking and comparing to expect_perft_rows. The tables
// differ in the rules used: the first takes the helper's default, the second passes true for
// Fischer random chess. A wrong total says that something in the tree went wrong, not where.
TEST(DeepPerft, StandardPositions) {
    // Cost follows the counts: one more ply multiplies kiwipete by about 41 (193690690 to
    // 8031647685), and its depth 6 row together with position 6 makes up about 15 of the table's
    // 20 billion paths. Position 4 and its mirror are one position with the colours swapped, so
    // their counts must be equal; if one of them alone fails, look at code that depends on the
    // colour.
    const PerftRow rows[] = {
        {"start", "startpos", 6, 119060324},
        {"start", "startpos", 7, 3195901860},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
        {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 6, 8031647685},
        {"position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7, 178633661},
        {"position 4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 6, 706045033},
        {"position 4 mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 6,
         706045033},
        {"position 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194},
        {"position 6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 6,
         6923051137},
        {"promotions", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 6, 71179139},
    };
    expect_perft_rows(rows);
}

// Fischer random and double Fischer random positions (set with the Chess960
// option), one ply deeper than in tests/core/perft_test.cpp; the counts are a
// reference engine's.
TEST(DeepPerft, FischerRandomPositions) {
    // Castling rights come as KQkq or as rook files: HFhf names the rooks on h and f. In the row
    // with the queen on a1, castling would take the king to c1 and the rook from b1 to d1, which
    // opens the first rank to the queen. The move is illegal although no square on the king's way
    // is attacked beforehand.
    const PerftRow rows[] = {
        {"Fischer random 0", "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 6, 121983565},
        {"double Fischer random", "rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 6, 123769203},
        {"file letters", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 6, 227689589},
        {"all four rights, kings on b and g", "r1k3r1/pppppppp/8/8/8/8/PPPPPPPP/R1K3R1 w KQkq - 0 1", 6,
         205441825},
        {"king f1 and rook g1 swap", "5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w KQkq - 0 1", 6, 46024668},
        {"walk: both sides", "qrnnkrbb/2pp1pp1/pp2p2p/8/P2P4/8/1PP1PPPP/QRNNKRBB w FBfb - 0 5", 6, 304040189},
        {"castling rook shields c1 from the queen on a1", "7k/8/8/8/8/8/8/qR3K2 w Q - 0 1", 6, 11978433},
        {"walk: white queen side left",
         "nrn1k2r/1pqpp1bp/p3b3/5ppP/1Pp2P2/P2PN1P1/2PQP3/BB1R1R1K w hb - 3 15", 5, 43916430},
        {"walk: both sides", "qrnnkrbb/2pp1pp1/pp2p2p/8/P2P4/8/1PP1PPPP/QRNNKRBB w FBfb - 0 5", 5, 10363707},
        {"walk: black to move", "1rnqkbbr/3ppp1p/1n6/ppp3p1/3PP1PP/P7/1PPN1P2/NRBBQK1R b HBhb - 0 7", 5,
         13370856},
        {"walk: rook g8 side", "rkq1b1rb/pnp1ppp1/4n2p/1p1N4/1PP5/P5P1/3PPP1P/RKQ1BNRB b GAga - 0 6", 5,
         22130068},
        {"walk: queen on g3", "r2k1nrb/p2bp1pp/1pp5/3p1p2/2nPP2P/3Q2q1/PPP2PPR/BNKR1BN1 w ga - 1 9", 5,
         63608531},
        {"walk: both white rights", "1rn2rkq/pp1p1b2/2n1p1pp/2P2p2/1P1QP3/P1P5/B4B1P/R1KN1N1R w HA - 0 15", 5,
         50068341},
        {"walk: king c1", "1qrnbbkr/pppp1pp1/1n2p2p/8/2P5/5N2/PPQPPPPP/N1KR1BBR b hc - 1 4", 5, 15391066},
        {"walk: rooks a and d", "brn1kbqr/pppp1pp1/3n4/2P1p2p/PP6/3P4/4PPPP/RNKRQBBN b DA - 0 5", 5,
         11326101},
        {"walk: outermost and inner", "1nkbbrqn/rpppp1pp/p7/5p2/8/8/PPPPPPPP/R1KBBRQN w FAf - 0 4", 5,
         8211021},
        {"walk: en passant and castling",
         "b1rnk1rn/2qpp2p/1pp4b/pP3pp1/2N2P2/1N6/P1PPP1PP/2KRQRBB w gc - 1 8", 5, 43217864},
    };
    expect_perft_rows(rows, true);
}

}  // namespace
