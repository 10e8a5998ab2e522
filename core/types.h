// Board vocabulary shared by every subsystem: squares, bitboards, colours,
// pieces, the 16-bit move and the move list, plus the constant masks the
// generators test against.
#pragma once

#include <bit>
#include <cstdint>

using Bitboard = uint64_t;
using Square = int;  // 0..63, a8 = 0, h8 = 7, a1 = 56, h1 = 63
using Color = uint8_t;
using Piece = uint8_t;
using Move = uint16_t;

constexpr Color white = 0;
constexpr Color black = 1;

// Piece codes: type + 6 * colour; type 0 pawn .. 5 king.
enum : Piece {
    white_pawn,
    white_knight,
    white_bishop,
    white_rook,
    white_queen,
    white_king,
    black_pawn,
    black_knight,
    black_bishop,
    black_rook,
    black_queen,
    black_king,
    no_piece
};

enum PieceType : int { pawn, knight, bishop, rook, queen, king };

constexpr char PIECE_LETTERS[] = "PNBRQKpnbrqk.";

constexpr Square SQ_A8 = 0, SQ_H8 = 7, SQ_E8 = 4, SQ_A1 = 56, SQ_E1 = 60, SQ_H1 = 63;
constexpr uint8_t no_square = 255;

// Castling-rights bits. Bit i is the right of index i (white king side,
// white queen side, black king side, black queen side), the index of the
// position's castling geometry (core/position.h).
constexpr uint8_t white_king_side = 1, white_queen_side = 2, black_king_side = 4, black_queen_side = 8;

enum MoveFlag : int {
    quiet = 0,
    double_push = 1,
    king_castle = 2,
    queen_castle = 3,
    capture = 4,
    en_passant = 5,
    promo_knight = 8,
    promo_bishop = 9,
    promo_rook = 10,
    promo_queen = 11,
    promo_capture_knight = 12,
    promo_capture_bishop = 13,
    promo_capture_rook = 14,
    promo_capture_queen = 15,
};

// Masks (bit n = square n).
constexpr Bitboard NOT_A_FILE = 0xFEFEFEFEFEFEFEFEULL;
constexpr Bitboard NOT_H_FILE = 0x7F7F7F7F7F7F7F7FULL;
constexpr Bitboard RANK_7 = 0x000000000000FF00ULL;
constexpr Bitboard RANK_5 = 0x00000000FF000000ULL;
constexpr Bitboard RANK_4 = 0x000000FF00000000ULL;
constexpr Bitboard RANK_2 = 0x00FF000000000000ULL;
constexpr Bitboard RANKS_1_AND_8 = 0xFF000000000000FFULL;

// Square operations.
constexpr int row_of(Square s) { return s >> 3; }  // row 0 is rank 8
constexpr int file_of(Square s) { return s & 7; }
constexpr Square make_square(int file, int rank) { return file + 8 * (8 - rank); }

// Bitboard operations.
constexpr Bitboard square_bb(Square s) { return Bitboard{1} << s; }
inline Square lowest_square(Bitboard b) { return std::countr_zero(b); }
inline int popcount(Bitboard b) { return std::popcount(b); }
inline Square pop_lowest(Bitboard& b) {
    Square s = std::countr_zero(b);
    b &= b - 1;
    return s;
}

// Piece operations.
constexpr Color color_of(Piece p) { return p > 5 ? black : white; }
constexpr int type_of(Piece p) { return p % 6; }
constexpr Piece make_piece(int type, Color c) { return Piece(type + 6 * c); }

// Move operations.
constexpr Move build_move(Square from, Square to, int flag) { return Move(from | (to << 6) | (flag << 12)); }
constexpr Square move_from(Move m) { return m & 63; }
constexpr Square move_to(Move m) { return (m >> 6) & 63; }
constexpr int move_flag(Move m) { return m >> 12; }
// Captures of every kind: plain, en passant and capturing promotions (the
// unused flags 6 and 7 also carry the bit; move generation never makes them).
constexpr bool is_capture(Move m) { return m & 0x4000; }
constexpr bool is_promotion(Move m) { return m & 0x8000; }
constexpr int promotion_type(Move m) { return ((m >> 12) & 3) + 1; }
// Castling is the king's move to the g or c file of its rank, whatever file
// it starts on (in Fischer random chess it may already stand there).
constexpr bool is_castling(Move m) { return (m >> 13) == 1; }
// The right a castling move uses: 0 white king side .. 3 black queen side
// (its rights bit is 1 << index). The king starts on its own first rank.
constexpr int castling_index(Move m) { return (move_from(m) < 8 ? 2 : 0) + (move_flag(m) & 1); }

// A fixed array of 256 moves with an end pointer; lives in automatic storage.
struct MoveList {
    Move moves[256];
    Move* last = moves;

    Move* begin() { return moves; }
    Move* end() { return last; }
    const Move* begin() const { return moves; }
    const Move* end() const { return last; }
    int count() const { return int(last - moves); }
    void append(Move m) { *last++ = m; }
    void clear() { last = moves; }
    bool contains(Move m) const {
        for (const Move* p = moves; p != last; ++p)
            if (*p == m) return true;
        return false;
    }
};
