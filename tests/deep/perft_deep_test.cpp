// Deep perft runs over the usual test positions (minutes in total, so they
// carry the "deep" label and stay out of the default test run).
#include <gtest/gtest.h>

#include "core/perft.h"
#include "core/position.h"
#include "tests/test_helpers.h"

namespace {

struct DeepRow {
    const char* name;
    const char* fen;
    int depth;
    uint64_t nodes;
};

TEST(DeepPerft, StandardPositions) {
    const DeepRow rows[] = {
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
    for (const DeepRow& row : rows) {
        ASSERT_EQ(set_from_fen(position, game_history, row.fen), 0) << row.name;
        EXPECT_EQ(perft(position, row.depth), row.nodes) << row.name << " depth " << row.depth;
    }
}

}  // namespace
