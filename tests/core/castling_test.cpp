// Castling in standard and Fischer random chess: the rights a FEN gives and
// the field written back, which castling moves are legal, how they are
// written and read, and the rights that moves take away. Perft counts of
// Fischer random positions are in tests/core/perft_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "core/make_move.h"
#include "core/move_text.h"
#include "core/movegen.h"
#include "core/position.h"
#include "tests/core/core_helpers.h"

namespace {

// The third field of a FEN text.
std::string castling_field_of(const std::string& fen) {
    const size_t start = fen.find(' ', fen.find(' ') + 1) + 1;
    return fen.substr(start, fen.find(' ', start) - start);
}

// The key of the current position as a FEN sets it from scratch.
uint64_t key_from_scratch() {
    Position copy;
    GameHistory history;
    EXPECT_EQ(set_from_fen(copy, history, position_to_fen(position), position.chess960), 0);
    return copy.state->key;
}

TEST(CastlingFen, RightsTheirRooksAndTheFieldWrittenBack) {
    struct Row {
        const char* fen;
        bool chess960;
        const char* rooks;  // the rook squares of the rights kept, white king side first
        const char* written;
    };
    const Row rows[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "h1 a1 h8 a8", "KQkq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", false, "h1 a1 h8 a8", "KQkq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "h1 a1 h8 a8", "KQkq"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, "h1 f1 h8 f8", "KQkq"},
        // Without the option a king off the e-file castles nowhere.
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", false, "", "-"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", false, "", "-"},
        // Without it a rook off the corner gives no right, the others stay.
        {"r3k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "h1 a1 a8", "KQq"},
        {"r3k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "h1 a1 g8 a8", "KQkq"},
        // Letters of both forms mixed; a lone outermost rook is written K/Q/k/q.
        {"r3k1r1/8/8/8/8/8/8/R3K2R w KAg - 0 1", true, "h1 a1 g8", "KQk"},
        {"rk6/8/8/8/8/8/8/6KR w Kq - 0 1", true, "h1 a8", "Kq"},
        // Two rooks on one side: the letter K/Q takes the outer one, a file
        // letter the one it names, and an inner rook is written by its file.
        {"4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1", true, "a1", "Q"},
        {"4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", true, "b1", "B"},
        {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", true, "g1", "G"},
        {"4k3/8/8/8/8/8/8/4K1RR w K - 0 1", true, "h1", "K"},
        {"1r2k1rr/8/8/8/8/8/8/4K3 w gb - 0 1", true, "g8 b8", "gq"},
        // Letters that name no rook of a king on its first rank give nothing:
        // an empty square, the king's own file, a king off its first rank.
        {"4k3/8/8/8/8/8/8/R3K2R w G - 0 1", true, "", "-"},
        {"4k3/8/8/8/8/8/8/R3K2R w E - 0 1", true, "", "-"},
        {"8/8/8/8/8/4k3/8/R3K2R w KQha - 0 1", true, "h1 a1", "KQ"},
    };
    for (const Row& row : rows) {
        const std::string context = std::string(row.fen) + (row.chess960 ? " (Chess960)" : "");
        ASSERT_EQ(set_from_fen(position, game_history, row.fen, row.chess960), 0) << context;
        std::string rooks;
        for (int index = 0; index < 4; ++index) {
            if (!(position.state->castling_rights & (1 << index))) continue;
            if (!rooks.empty()) rooks += ' ';
            rooks += square_text(position.castling_rook[index]);
        }
        EXPECT_EQ(rooks, row.rooks) << context;
        const std::string fen = position_to_fen(position);
        EXPECT_EQ(castling_field_of(fen), row.written) << context << " wrote " << fen;
        EXPECT_EQ(position.state->castling_key, zobrist_castling[position.state->castling_rights]) << context;
        // What is written reads back as the same rights on the same rooks.
        const Position before = position;
        ASSERT_EQ(set_from_fen(position, game_history, fen, row.chess960), 0) << fen;
        EXPECT_EQ(position_to_fen(position), fen);
        for (int index = 0; index < 4; ++index) {
            if (position.state->castling_rights & (1 << index)) {
                EXPECT_EQ(position.castling_rook[index], before.castling_rook[index]) << fen;
            }
        }
    }
}

TEST(CastlingMoves, LegalityTextAndResult) {
    struct Row {
        const char* fen;
        bool chess960;
        const char* text;  // as the "position" command reads it
        const char* after;  // the FEN after it, or "" when it names no legal move
        const char* written;  // the move as the engine writes it
    };
    const Row rows[] = {
        // Standard chess: the king's two-square step; king-takes-rook only
        // with the option.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1", "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1h1", "", ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "e1h1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1", "e1h1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1", "e1h1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", true, "e8a8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2", "e8a8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", true, "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 1 2", "e8a8"},
        // The king on its target square stays; only the rook moves.
        {"4k3/8/8/8/8/8/8/R5KR w KQ - 0 1", true, "g1h1", "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1", "g1h1"},
        {"4k3/8/8/8/8/8/8/R5KR w KQ - 0 1", true, "g1a1", "4k3/8/8/8/8/8/8/2KR3R b - - 1 1", "g1a1"},
        {"4k3/8/8/8/8/8/8/R5KR w KQ - 0 1", false, "g1h1", "", ""},
        // The rook on its target square stays; the king crosses it.
        {"4k3/8/8/8/8/8/8/3RK3 w Q - 0 1", true, "e1d1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1", "e1d1"},
        {"4k3/8/8/8/8/8/8/1K3R2 w K - 0 1", true, "b1f1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1", "b1f1"},
        // King and rook trade squares.
        {"4k3/8/8/8/8/8/8/5KR1 w K - 0 1", true, "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1", "f1g1"},
        // A king step and castling with the same two squares are told apart.
        {"4k3/8/8/8/8/8/8/5K1R w K - 0 1", true, "f1g1", "4k3/8/8/8/8/8/8/6KR b - - 1 1", "f1g1"},
        {"4k3/8/8/8/8/8/8/5K1R w K - 0 1", true, "f1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1", "f1h1"},
        // The castling rook shields the king's target from a queen on the
        // first rank: once it moves away the king would stand in check.
        {"7k/8/8/8/8/8/8/qR3K2 w Q - 0 1", true, "f1b1", "", ""},
        {"7k/8/8/8/8/8/8/qRK5 w Q - 0 1", true, "c1b1", "", ""},
        {"Qr3k2/8/8/8/8/8/8/4K3 b q - 0 1", true, "f8b8", "", ""},
        // An attacked square only the rook crosses does not matter.
        {"1r2k3/8/8/8/8/8/8/R4K2 w Q - 0 1", true, "f1a1", "1r2k3/8/8/8/8/8/8/2KR4 b - - 1 1", "f1a1"},
        // Refused: a square the king crosses attacked, a piece on the king's
        // or the rook's way, the king in check.
        {"4r1k1/8/8/8/8/8/8/1K5R w K - 0 1", true, "b1h1", "", ""},
        {"4k3/8/8/8/8/8/8/1K3B1R w K - 0 1", true, "b1h1", "", ""},
        {"4k3/8/8/8/8/8/8/RN3K2 w Q - 0 1", true, "f1a1", "", ""},
        {"4r1k1/8/8/8/8/8/8/R3K3 w Q - 0 1", true, "e1a1", "", ""},
        // Outside the standard squares the king's step to g/c is no castling.
        {"4k3/8/8/8/8/8/8/1K5R w K - 0 1", true, "b1g1", "", ""},
        {"rk6/8/8/8/8/8/8/6KR b q - 0 1", true, "b8a8", "2kr4/8/8/8/8/8/8/6KR w - - 1 2", "b8a8"},
    };
    for (const Row& row : rows) {
        const std::string context = std::string(row.fen) + (row.chess960 ? " (Chess960) " : " ") + row.text;
        ASSERT_EQ(set_from_fen(position, game_history, row.fen, row.chess960), 0) << context;
        const Move move = match_move_text(position, row.text);
        if (*row.after == '\0') {
            EXPECT_EQ(move, 0) << context;
            continue;
        }
        ASSERT_NE(move, 0) << context;
        EXPECT_EQ(move_to_uci(position, move), row.written) << context;
        record_move(position, game_history, move);
        EXPECT_EQ(position_to_fen(position), row.after) << context;
        EXPECT_EQ(position.state->key, key_from_scratch()) << context;
        // Taken back, the position is the FEN's again.
        unmake_move(position, move);
        game_history.pop_back();
        EXPECT_EQ(position_to_fen(position), std::string(row.fen)) << context;
    }
}

TEST(CastlingMoves, RightsLostWhenTheKingOrTheRookMovesOrTheRookIsTaken) {
    struct Row {
        const char* fen;
        const char* moves;
        const char* rights;
    };
    const Row rows[] = {
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", "g1g2", "Qkq"},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", "b1b2", "Kkq"},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", "e1f1", "kq"},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", "g1g8", "Qq"},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", "g1g2 b8b1", "k"},
        // The other rook moving keeps the right, which it then writes as
        // the outermost rook's.
        {"4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", "a1a2", "Q"},
        {"4k3/8/8/8/8/8/8/RR2K3 w B - 0 1", "b1b2", "-"},
        // A rook that comes back home does not bring its right back.
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "h1h2 e8e7 h2h1", "Q"},
    };
    for (const Row& row : rows) {
        const std::string context = std::string(row.fen) + " moves " + row.moves;
        ASSERT_EQ(set_from_fen(position, game_history, row.fen, true), 0) << context;
        ASSERT_TRUE(test_helpers::play(row.moves)) << context;
        EXPECT_EQ(castling_field(position, position.state->castling_rights), row.rights) << context;
        EXPECT_EQ(position.state->key, key_from_scratch()) << context;
    }
}

}  // namespace
