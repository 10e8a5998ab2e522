#include "search/static_exchange.h"

#include <algorithm>

#include "core/attacks.h"
#include "core/position.h"

int static_exchange(const Position& pos, Move move) {
    const Square from = move_from(move), to = move_to(move);
    const Bitboard* pieces = pos.pieces;
    const Bitboard bishops_queens =
        pieces[white_bishop] | pieces[black_bishop] | pieces[white_queen] | pieces[black_queen];
    const Bitboard rooks_queens =
        pieces[white_rook] | pieces[black_rook] | pieces[white_queen] | pieces[black_queen];
    // The target's rank and file: a piece leaving them can only reveal a
    // rook or queen behind it, a piece leaving a diagonal a bishop or queen.
    const Bitboard target_lines = rook_attacks(to, 0);

    // For en passant the target square is empty (gain 0) and the captured
    // pawn stays in occ for the whole exchange.
    Bitboard occ = pos.occupied;
    Bitboard attackers = (knight_attacks[to] & (pieces[white_knight] | pieces[black_knight])) |
                         (king_attacks[to] & (pieces[white_king] | pieces[black_king])) |
                         (pawn_attacks[black][to] & pieces[white_pawn]) |
                         (pawn_attacks[white][to] & pieces[black_pawn]) |
                         (bishop_attacks(to, occ) & bishops_queens) | (rook_attacks(to, occ) & rooks_queens);
    Bitboard used = 0;

    // A 64-entry list cannot overflow: every step consumes one piece.
    int16_t gain[66];
    const Piece victim = pos.board[to];
    gain[0] = victim == no_piece ? 0 : SEE_PIECE_VALUES[type_of(victim)];
    Square current_square = from;
    int current_type = type_of(pos.board[from]);
    Color side = pos.side_to_move ^ 1;
    int d = 0;

    for (;;) {
        ++d;
        gain[d] = int16_t(SEE_PIECE_VALUES[current_type] - gain[d - 1]);
        const Bitboard vacated = square_bb(current_square);
        attackers &= ~vacated;
        occ &= ~vacated;
        used |= vacated;
        if (current_type != knight && current_type != king) {
            if (target_lines & vacated)
                attackers |= rook_attacks(to, occ) & rooks_queens & ~used;
            else
                attackers |= bishop_attacks(to, occ) & bishops_queens & ~used;
        }

        // The next capturer of `side`: its least valuable piece, lowest square
        // first; a king never recaptures.
        int next_type = -1;
        for (int type = pawn; type <= queen; ++type) {
            Bitboard candidates = attackers & pieces[make_piece(type, side)];
            if (candidates) {
                next_type = type;
                current_square = lowest_square(candidates);
                break;
            }
        }
        if (next_type < 0) break;
        current_type = next_type;
        side ^= 1;
    }

    for (int i = d - 1; i >= 1; --i) gain[i - 1] = int16_t(-std::max<int>(-gain[i - 1], gain[i]));
    return gain[0];
}
