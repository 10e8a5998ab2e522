// Square and move text and FEN text given field by field, written and read.
#include "core/notation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/position.h"
#include "tests/test_helpers.h"

namespace {

TEST(SquareText, NumberingAndText) {
    const std::pair<Square, const char*> rows[] = {
        {0, "a8"}, {7, "h8"}, {8, "a7"}, {48, "a2"}, {56, "a1"}, {60, "e1"}, {63, "h1"}, {27, "d5"},
    };
    for (auto [s, text] : rows) {
        EXPECT_EQ(square_text(s), text);
        EXPECT_EQ(make_square(text[0] - 'a', text[1] - '0'), s);
        EXPECT_EQ(square_from_text(std::string("x") + text, 1), s) << text;
    }
    for (const char* text : {"i1", "a9", "a0", "A1", "1a", "e"})
        EXPECT_EQ(square_from_text(text, 0), -1) << text << " names no square";
    EXPECT_EQ(square_from_text("e1", 1), -1) << "the text ends after one character";
}

TEST(MoveText, WritesCoordinatesAndPromotionLetter) {
    const std::pair<Move, std::string> cases[] = {
        {0, "0000"},
        {build_move(52, 36, quiet), "e2e4"},
        {build_move(52, 36, double_push), "e2e4"},
        {build_move(52, 36, en_passant), "e2e4"},
        {build_move(8, 0, promo_queen), "a7a8q"},
        {build_move(9, 0, promo_capture_knight), "b7a8n"},
        {build_move(15, 7, promo_bishop), "h7h8b"},
        {build_move(55, 63, promo_capture_rook), "h2h1r"},
        {build_move(60, 62, king_castle), "e1g1"},
        {build_move(4, 2, queen_castle), "e8c8"},
    };
    for (const auto& [move, text] : cases) EXPECT_EQ(move_to_text(move), text) << move;
}

// The reader takes the fields as written: whether the position can be played
// is set_from_fen's concern (tests/core/position_test.cpp), so a pawn on the
// last rank, a missing king, rights without rooks and an impossible
// en-passant square all read.
TEST(FenReader, FieldsAsWritten) {
    struct Row {
        const char* fen;
        int pieces;
        Square square;
        Piece piece;  // on `square`
        Color side;
        int castling_rights, ep_square, halfmove_clock, move_number;
    };
    const Row rows[] = {
        {"startpos", 32, 4, black_king, white, 15, no_square, 0, 1},
        {"P7/8/8/8/8/8/8/8 b Kq e3 7 1", 1, 0, white_pawn, black, 9, 44, 7, 1},
        // A clock outside 0..65535 is clamped to it, not wrapped.
        {"8/8/8/8/8/8/8/7k w - a8 -2 1", 1, 63, black_king, white, 0, 0, 0, 1},
        {"8/8/8/8/8/8/8/4K3 w  - 65537 9", 1, 60, white_king, white, 0, no_square, 65535, 9},
        {"8/8/8/8/8/8/8/4K3 w - - 65535 9", 1, 60, white_king, white, 0, no_square, 65535, 9},
        {"8/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1", 1, 60, white_king, white, 0, no_square, 65535, 1},
        {"8/8/8/8/8/8/8/4K3 w - - +7 1", 1, 60, white_king, white, 0, no_square, 7, 1},
    };
    for (const Row& r : rows) {
        FenFields f;
        ASSERT_TRUE(read_fen(r.fen, f)) << r.fen;
        EXPECT_EQ(f.squares[r.square], r.piece) << r.fen;
        EXPECT_EQ(64 - std::count(std::begin(f.squares), std::end(f.squares), no_piece), r.pieces) << r.fen;
        EXPECT_EQ(f.side_to_move, r.side) << r.fen;
        EXPECT_EQ(f.castling_rights, r.castling_rights) << r.fen;
        EXPECT_EQ(f.ep_square, r.ep_square) << r.fen;
        EXPECT_EQ(f.halfmove_clock, r.halfmove_clock) << r.fen;
        EXPECT_EQ(f.move_number, r.move_number) << r.fen;
    }
    // What it refuses, set_from_fen refuses (its table has the full list).
    for (const char* bad : {"", "8/8/8/8/8/8/8/K6k w", "8/8/8/8/8/8/8/K6k w - - 0",
                            "8/8/8/8/8/8/8/K6k  w - - 0 1", "8/8/8/8/8/8/8/K6k w - e 0 1"}) {
        FenFields f;
        EXPECT_FALSE(read_fen(bad, f)) << bad;
        EXPECT_EQ(set_from_fen(position, game_history, bad), -1) << bad;
    }
}

// What the writer writes, the reader reads back field for field.
TEST(FenReader, ReadsWhatTheWriterWrote) {
    Piece squares[64];
    std::fill(std::begin(squares), std::end(squares), no_piece);
    squares[0] = black_rook;
    squares[4] = black_king;
    squares[34] = black_pawn;
    squares[35] = white_pawn;
    squares[60] = white_king;
    const std::string fen = board_to_fen(squares, black, black_queen_side | white_king_side, 43, 300, 7);
    FenFields f;
    ASSERT_TRUE(read_fen(fen, f)) << fen;
    EXPECT_TRUE(std::equal(std::begin(squares), std::end(squares), std::begin(f.squares))) << fen;
    EXPECT_EQ(f.side_to_move, black);
    EXPECT_EQ(f.castling_rights, black_queen_side | white_king_side);
    EXPECT_EQ(f.ep_square, 43);
    EXPECT_EQ(f.halfmove_clock, 300);
    EXPECT_EQ(f.move_number, 7);
}

// The move number: the sixth field when it is a number from 1, else an EPD
// line's "fmvn" operation, else 1; never beyond MAX_MOVE_NUMBER.
TEST(FenReader, MoveNumber) {
    const std::pair<const char*, int> rows[] = {
        {"startpos", 1},
        {"8/8/8/8/8/8/8/K6k w - - 12 40", 40},
        {"8/8/8/8/8/8/8/K6k w - -", 1},
        {"8/8/8/8/8/8/8/K6k w - - 0 0", 1},
        {"8/8/8/8/8/8/8/K6k w - - 0 -3", 1},
        {"8/8/8/8/8/8/8/K6k w - - 0 4x", 1},
        {"8/8/8/8/8/8/8/K6k w - - 0 1000000000", MAX_MOVE_NUMBER},
        {"8/8/8/8/8/8/8/K6k w - - 0 99999999999999999999", MAX_MOVE_NUMBER},
        {"8/8/8/8/8/8/8/K6k b - - hmvc 3; fmvn 12;", 12},
        {"8/8/8/8/8/8/8/K6k b - - fmvn 12; hmvc 3;", 12},
        {"8/8/8/8/8/8/8/K6k b - - hmvc 3; fmvn 0;", 1},
        {"8/8/8/8/8/8/8/K6k b - - hmvc 3;", 1},
        {"8/8/8/8/8/8/8/K6k w - - 5 7 fmvn 12;", 7},
    };
    for (const auto& [fen, expected] : rows) {
        FenFields f;
        ASSERT_TRUE(read_fen(fen, f)) << fen;
        EXPECT_EQ(f.move_number, expected) << fen;
    }
}

// A board given square by square, as the data tools unpack it: any code from
// no_piece up is an empty square, an en-passant square off the board is "-",
// and the clocks are written as given.
TEST(FenWriter, BoardGivenSquareBySquare) {
    Piece squares[64];
    std::fill(std::begin(squares), std::end(squares), no_piece);
    squares[4] = black_king;
    squares[60] = white_king;
    squares[63] = white_rook;
    squares[0] = black_rook;
    squares[20] = 15;  // an unused nibble value of a packed board
    EXPECT_EQ(board_to_fen(squares, black, white_king_side | black_queen_side, no_square, 3, 9),
              "r3k3/8/8/8/8/8/8/4K2R b Kq - 3 9");
    squares[35] = white_pawn;
    squares[34] = black_pawn;
    EXPECT_EQ(board_to_fen(squares, black, 0, 43, 0, 1), "r3k3/8/8/8/2pP4/8/8/4K2R b - d3 0 1");
}

}  // namespace
