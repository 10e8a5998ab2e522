// Static exchange evaluation on hand-built exchanges.
#include "search/static_exchange.h"

#include <gtest/gtest.h>

#include "tests/search/search_helpers.h"
#include "tests/test_helpers.h"

namespace {

// Each row sets up a position, finds its move by text and compares the exchange value with a fixed
// number. Values are from the side that moves, so a winning capture by Black is positive too.
TEST(StaticExchange, Examples) {
    struct Row {
        const char* what;
        const char* fen;
        const char* move;
        int expected;
    };
    // The numbers follow from the piece values. The rook taking d7 wins 126 and loses 1276, hence
    // -1150; with a second rook behind it, recapturing no longer pays and 126 stands. En passant
    // counts its victim as nothing, so losing the pawn gives -126.
    const Row rows[] = {
        {"queen takes a pawn defended by a pawn", "4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", -2412},
        {"undefended pawn", "4k3/8/8/3p4/8/8/3Q4/4K3 w - - 0 1", "d2d5", 126},
        {"en passant onto a square a knight covers", "4k3/1n6/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", -126},
        {"en passant that only the king could answer", "8/8/2k5/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
        {"only the king defends: kings never recapture", "8/8/8/3k4/3n4/8/8/3RK3 w - - 0 1", "d1d4", 781},
        {"rook behind rook joins through the vacated square", "3r2k1/3p4/8/8/8/8/3R4/3RK3 w - - 0 1", "d2d7",
         126},
        {"same without the second rook", "3r2k1/3p4/8/8/8/8/3R4/4K3 w - - 0 1", "d2d7", -1150},
        {"bishop behind the capturing pawn", "4k3/2n5/8/3p4/4P3/5B2/8/4K3 w - - 0 1", "e4d5", 126},
        {"same without the bishop", "4k3/2n5/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},
        {"even rook trade", "4k3/8/2p5/3r4/8/8/3R4/4K3 w - - 0 1", "d2d5", 0},
        {"black side: pawn takes knight", "4k3/8/8/4p3/3N4/8/8/4K3 b - - 0 1", "e5d4", 781},
        {"capturing promotion counts the pawn only", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 1276},
    };
    for (const Row& r : rows) {
        test_helpers::set_position(r.fen);
        const Move m = match_move_text(position, r.move);
        // A move text that matches nothing gives 0 and ends the whole test here, before it could
        // be evaluated.
        ASSERT_NE(m, 0) << r.what;
        EXPECT_EQ(static_exchange(position, m), r.expected) << r.what;
    }
}

}  // namespace
