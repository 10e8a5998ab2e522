// The check information of a position's current record: which enemy pieces
// give check, which own pieces are pinned to the king, and the squares that
// answer a check. Move generation and the legality tests read it; the three
// ways a record comes about compute it here, once each: setting a FEN
// (core/position.cpp), making a move and making the null move
// (core/make_move.h).
#pragma once

#include "core/attacks.h"
#include "core/position.h"

// Fills `st.checkers`, `st.pinned` and, while in check, `st.check_mask` for
// `Us`, the side to move on the board of `pos`. Kings never give check here:
// a position whose kings touch is never set up or reached. Inline so that
// make_move_as keeps it expanded in its body.
template <Color Us> inline void update_check_info(const Position& pos, BoardState& st) {
    constexpr Color Them = Us ^ 1;
    const Square k = lowest_square(pos.pieces[make_piece(king, Us)]);
    const Bitboard* theirs = pos.pieces + 6 * Them;
    Bitboard checkers = (theirs[pawn] & pawn_attacks[Us][k]) | (theirs[knight] & knight_attacks[k]);
    // Enemy sliders that see our king through our own pieces either check it
    // (nothing in between) or pin the single piece in between.
    Bitboard snipers = ((theirs[rook] | theirs[queen]) & rook_attacks(k, pos.occupancy[Them])) |
                       ((theirs[bishop] | theirs[queen]) & bishop_attacks(k, pos.occupancy[Them]));
    Bitboard pinned = 0;
    while (snipers) {
        const Square s = pop_lowest(snipers);
        const Bitboard in_between = between[s][k] & pos.occupancy[Us];
        if (!in_between)
            checkers |= square_bb(s);
        else if (!(in_between & (in_between - 1)))
            pinned |= in_between;
    }
    st.checkers = checkers;
    st.pinned = pinned;
    if (checkers) st.check_mask = checkers | between[lowest_square(checkers)][k];
}

// update_check_info for the side to move of `pos`.
inline void update_check_info(const Position& pos, BoardState& st) {
    if (pos.side_to_move == white)
        update_check_info<white>(pos, st);
    else
        update_check_info<black>(pos, st);
}
