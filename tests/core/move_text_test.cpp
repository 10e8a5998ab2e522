// Move text read against the legal moves (core/move_text.h): coordinate
// text, and every way a game record's standard algebraic notation names a
// move, with the texts they must refuse.
#include "core/move_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/notation.h"
#include "core/position.h"
#include "tests/test_helpers.h"

namespace {

// Move text against the legal moves of the position: four characters take
// the first legal move between the squares (the queen promotion), five the
// exact promotion, with the capture flag when the files differ.
TEST(MoveText, MatchingAgainstLegalMoves) {
    ASSERT_EQ(set_from_fen(position, game_history, "rn2k3/1P6/8/8/8/8/8/4K3 w - - 0 1"), 0);
    const std::pair<std::string, Move> cases[] = {
        {"b7a8q", build_move(9, 0, promo_capture_queen)},
        {"b7a8n", build_move(9, 0, promo_capture_knight)},
        {"b7a8", build_move(9, 0, promo_capture_queen)},
        {"e1d2", build_move(60, 51, quiet)},
        {"b7b8q", 0},  // blocked
        {"b7a8k", 0},
        {"b7a8Q", 0},  // the letter must be lower case
        {"e1e3", 0},
        {"e1", 0},
        {"", 0},
        {"i1e2", 0},
        {"e1d2qq", 0},
        {"0000", 0},
    };
    for (const auto& [text, move] : cases) EXPECT_EQ(match_move_text(position, text), move) << text;
}

struct SanCase {
    const char* san;
    const char* expected;  // coordinate text, or "0000" when the text names no single legal move
};

struct SanPosition {
    const char* fen;
    const char* why;
    std::vector<SanCase> cases;
};

TEST(SanReader, NamesTheOneLegalMoveOrNone) {
    const SanPosition positions[] = {
        {"startpos",
         "pawn pushes, piece moves, suffixes",
         {{"e4", "e2e4"},
          {"e3", "e2e3"},
          {"Nf3", "g1f3"},
          {"Nc3", "b1c3"},
          {"e4+", "e2e4"},
          {"e4!?", "e2e4"},
          {"Nf3#", "g1f3"},
          {"e5", "0000"},  // no white pawn reaches e5
          {"Ne2", "0000"},  // own pawn on e2
          {"O-O", "0000"},  // not yet
          {"nf3", "0000"},  // piece letters are upper case
          {"Pe4", "0000"},
          {"", "0000"},
          {"x", "0000"},
          {"e9", "0000"},
          {"Nz3", "0000"},
          {"--", "0000"},
          {"Z0", "0000"}}},
        {"startpos",
         "annotation marks",
         {{"d4?!", "d2d4"}, {"Nc3!!", "b1c3"}, {"Nh3??", "g1h3"}, {"!?", "0000"}}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         "castling, white",
         {{"O-O", "e1g1"},
          {"O-O-O", "e1c1"},
          {"0-0", "e1g1"},
          {"0-0-0", "e1c1"},
          {"O-O+", "e1g1"},
          {"Kg1", "0000"},  // castling is never written as a king move
          {"Kc1", "0000"},
          {"Kf1", "e1f1"},
          {"O-O-O-O", "0000"}}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "castling, black", {{"O-O-O", "e8c8"}, {"O-O", "e8g8"}}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1",
         "castling without the right",
         {{"O-O-O", "0000"}, {"O-O", "e1g1"}}},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1",
         "promotions and underpromotions, pushed and capturing",
         {{"a8=Q", "a7a8q"},
          {"a8Q", "a7a8q"},
          {"a8=N", "a7a8n"},
          {"a8=R+", "a7a8r"},
          {"axb8=B", "a7b8b"},
          {"axb8=N", "a7b8n"},
          {"axb8Q#", "a7b8q"},
          {"a8", "0000"},  // the piece must be named
          {"a8=K", "0000"},
          {"a8=P", "0000"},
          {"b8=Q", "0000"}}},  // a capture names its file
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1",
         "disambiguation by file",
         {{"Nd2", "0000"}, {"Nbd2", "b1d2"}, {"Nfd2", "f1d2"}, {"Nb1d2", "b1d2"}, {"Ncd2", "0000"}}},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1",
         "disambiguation by rank",
         {{"Ra3", "0000"}, {"R1a3", "a1a3"}, {"R5a3", "a5a3"}, {"R2a3", "0000"}, {"Rab1", "a1b1"}}},
        {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1",
         "disambiguation by file and rank",
         {{"Qb2", "0000"},
          {"Qab2", "0000"},
          {"Q1b2", "0000"},
          {"Qa1b2", "a1b2"},
          {"Qa1xb2", "a1b2"},
          {"Qcb2", "c1b2"},
          {"Q3b2", "a3b2"},
          {"Qc3b2", "0000"}}},
        {"4k3/8/8/8/7b/2N3N1/8/4K3 w - - 0 1",
         "a pinned piece is no candidate",
         {{"Ne2", "c3e2"}, {"Nce2", "c3e2"}, {"Nge2", "0000"}, {"Ne4", "c3e4"}, {"Nge4", "0000"}}},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
         "en passant",
         {{"exd6", "e5d6"}, {"exd6+", "e5d6"}, {"e6", "e5e6"}, {"d6", "0000"}, {"dxe6", "0000"}}},
        {"4k3/8/8/8/4n3/3P4/8/4K3 w - - 0 1",
         "a pawn capture names its file",
         {{"dxe4", "d3e4"}, {"de4", "d3e4"}, {"e4", "0000"}, {"d4", "d3d4"}}},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
         "mate",
         {{"Ra8#", "a1a8"}, {"Ra8+", "a1a8"}, {"Ra8", "a1a8"}}},
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1",
         "in check: only evasions",
         {{"Kxe2", "e1e2"}, {"Ke2", "e1e2"}, {"Kd1", "e1d1"}, {"Kd2", "0000"}, {"Kf2", "0000"}}},
    };
    for (const SanPosition& p : positions) {
        ASSERT_EQ(set_from_fen(position, game_history, p.fen), 0) << p.fen;
        for (const SanCase& c : p.cases) {
            EXPECT_EQ(move_to_text(san_to_move(position, c.san)), c.expected)
                << p.why << ": '" << c.san << "' in " << p.fen;
        }
    }
}

}  // namespace
