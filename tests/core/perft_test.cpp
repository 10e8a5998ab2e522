// Perft: the published counts for the usual test positions at depths that
// run in a moment; deeper runs live in tests/deep.
#include "core/perft.h"

#include <gtest/gtest.h>

#include "core/notation.h"
#include "tests/test_helpers.h"

namespace {

struct PerftRow {
    const char* name;
    const char* fen;
    int depth;
    uint64_t nodes;
};

TEST(Perft, StartPosition) {
    ASSERT_EQ(set_from_fen(position, game_history, "startpos"), 0);
    const uint64_t expected[] = {20, 400, 8902, 197281, 4865609};
    for (int depth = 1; depth <= 5; ++depth) EXPECT_EQ(perft(position, depth), expected[depth - 1]) << depth;
}

TEST(Perft, StandardPositions) {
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
    for (const PerftRow& row : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, row.fen), 0) << row.name;
        EXPECT_EQ(perft(position, row.depth), row.nodes) << row.name << " depth " << row.depth;
    }
}

TEST(Perft, PositionsWithoutMoves) {
    const char* fens[] = {
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // fool's mate
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",  // stalemate
    };
    for (const char* fen : fens) {
        ASSERT_EQ(set_from_fen(position, game_history, fen), 0) << fen;
        for (int depth = 1; depth <= 3; ++depth) EXPECT_EQ(perft(position, depth), 0u) << fen;
    }
    ASSERT_EQ(set_from_fen(position, game_history, "7k/8/5K2/8/8/8/8/6R1 b - - 0 1"), 0);  // only Kh8-h7
    EXPECT_EQ(perft(position, 1), 1u);
}

TEST(Perft, LeavesThePositionAsItWas) {
    ASSERT_EQ(set_from_fen(position, game_history,
                           "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
              0);
    ASSERT_TRUE(test_helpers::play("e1g1"));
    const std::string fen = position_to_fen(position);
    const BoardState* state = position.state;
    const uint64_t key = state->key;
    perft(position, 3);
    EXPECT_EQ(position_to_fen(position), fen);
    EXPECT_EQ(position.state, state);
    EXPECT_EQ(position.state->key, key);
    EXPECT_EQ(position.side_to_move, black);
}

}  // namespace
