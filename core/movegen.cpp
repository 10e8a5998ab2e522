// Pseudo-legal generation (not in check, and check evasions), the legality
// filter, the stored-move test and the legal-move count used by perft.
#include "core/movegen.h"

#include <cassert>
#include <cstring>

#include "core/attacks.h"

namespace {

// Pawn geometry per colour. White pawns move towards row 0 (index -8).
template <Color Us> struct PawnSide;

template <> struct PawnSide<white> {
    static constexpr int FORWARD = -8;
    static constexpr int DELTA_9 = -9;  // towards the a-file
    static constexpr int DELTA_7 = -7;  // towards the h-file
    static constexpr Bitboard PROMOTION_RANK = RANK_7;  // where a step promotes
    static constexpr Bitboard START_RANK = RANK_2;
    static constexpr Bitboard forward(Bitboard b) { return b >> 8; }
    static constexpr Bitboard capture_9(Bitboard b) { return (b & NOT_A_FILE) >> 9; }
    static constexpr Bitboard capture_7(Bitboard b) { return (b & NOT_H_FILE) >> 7; }
};

template <> struct PawnSide<black> {
    static constexpr int FORWARD = 8;
    static constexpr int DELTA_9 = 9;  // towards the h-file
    static constexpr int DELTA_7 = 7;  // towards the a-file
    static constexpr Bitboard PROMOTION_RANK = RANK_2;
    static constexpr Bitboard START_RANK = RANK_7;
    static constexpr Bitboard forward(Bitboard b) { return b << 8; }
    static constexpr Bitboard capture_9(Bitboard b) { return (b & NOT_H_FILE) << 9; }
    static constexpr Bitboard capture_7(Bitboard b) { return (b & NOT_A_FILE) << 7; }
};

inline Move* add_targets(Move* out, Square from, Bitboard targets, int flag) {
    while (targets) *out++ = build_move(from, pop_lowest(targets), flag);
    return out;
}

// Moves of a whole pawn set shifted by `delta`: each target came from
// target - delta.
inline Move* add_shifted(Move* out, Bitboard targets, int delta, int flag) {
    while (targets) {
        const Square to = pop_lowest(targets);
        *out++ = build_move(to - delta, to, flag);
    }
    return out;
}

// The four promotions of one pawn step, queen first, in one store.
inline Move* add_promotions(Move* out, Square from, Square to, bool is_capture_step) {
    const uint64_t base = build_move(from, to, is_capture_step ? promo_capture_knight : promo_knight);
    const uint64_t four = (base | 0x3000) | (base | 0x2000) << 16 | (base | 0x1000) << 32 | base << 48;
    std::memcpy(out, &four, sizeof four);
    return out + 4;
}

template <Color By> inline bool attacked_with(const Position& pos, Square s, Bitboard occupied) {
    const Bitboard* p = pos.pieces + 6 * By;
    return (p[pawn] & pawn_attacks[By ^ 1][s]) || (p[knight] & knight_attacks[s]) ||
           (p[king] & king_attacks[s]) || ((p[bishop] | p[queen]) & bishop_attacks(s, occupied)) ||
           ((p[rook] | p[queen]) & rook_attacks(s, occupied));
}

// En passant removes two pawns from one rank and adds one on another, which
// can expose our king to a slider even when the capturing pawn is not
// pinned. Knights and pawns cannot be uncovered this way.
template <Color Us> inline bool en_passant_is_safe(const Position& pos, Square from, Square to, Square k) {
    constexpr Color Them = Us ^ 1;
    const Square victim = to - PawnSide<Us>::FORWARD;
    const Bitboard occupied = (pos.occupied ^ square_bb(from) ^ square_bb(victim)) | square_bb(to);
    const Bitboard* theirs = pos.pieces + 6 * Them;
    return !((theirs[rook] | theirs[queen]) & rook_attacks(k, occupied)) &&
           !((theirs[bishop] | theirs[queen]) & bishop_attacks(k, occupied));
}

template <Color Us> inline bool is_legal_as(const Position& pos, Move move, Square k, Bitboard pinned) {
    constexpr Color Them = Us ^ 1;
    const Square from = move_from(move), to = move_to(move);
    const int flag = move_flag(move);
    if (!((pinned | square_bb(k)) & square_bb(from)))
        return flag != en_passant || en_passant_is_safe<Us>(pos, from, to, k);
    if (flag == en_passant) return en_passant_is_safe<Us>(pos, from, to, k);
    if (from == k) {
        const Bitboard occupied = pos.occupied;
        if (flag == king_castle)
            return !attacked_with<Them>(pos, k, occupied) && !attacked_with<Them>(pos, k + 1, occupied) &&
                   !attacked_with<Them>(pos, k + 2, occupied);
        if (flag == queen_castle)
            return !attacked_with<Them>(pos, k, occupied) && !attacked_with<Them>(pos, k - 1, occupied) &&
                   !attacked_with<Them>(pos, k - 2, occupied);
        // Without the king in the blockers a slider's ray runs on through
        // its present square, so stepping back along a check is refused.
        return !attacked_with<Them>(pos, to, occupied ^ square_bb(k));
    }
    // A pinned piece may only move along the line of its pin.
    return line[from][to] & square_bb(k);
}

// Both generators share one body: out of check every target is allowed;
// in check (Evasions) non-king moves must capture the checker or block.
template <Color Us, bool Evasions> void generate(const Position& pos, MoveList& list) {
    using P = PawnSide<Us>;
    constexpr Color Them = Us ^ 1;
    const BoardState* st = pos.state;
    const Bitboard enemies = pos.occupancy[Them];
    const Bitboard empty = ~pos.occupied;
    const Bitboard* ours = pos.pieces + 6 * Us;
    const Square k = lowest_square(ours[king]);
    const Bitboard check_mask = Evasions ? st->check_mask : ~Bitboard{0};
    Move* out = list.last;

    if (!Evasions || !(st->checkers & (st->checkers - 1))) {
        const Bitboard capture_targets = enemies & check_mask;
        const Bitboard quiet_targets = empty & check_mask;
        const Bitboard pawns = ours[pawn];
        const Bitboard pawns_before_last = pawns & ~P::PROMOTION_RANK;

        // 1. Pawn captures, the two diagonal sweeps in turn.
        out = add_shifted(out, P::capture_9(pawns_before_last) & capture_targets, P::DELTA_9, capture);
        out = add_shifted(out, P::capture_7(pawns_before_last) & capture_targets, P::DELTA_7, capture);

        // 2. En passant. In check it can only help when the double step did
        // not uncover the check through its origin square.
        if (st->ep_square != no_square) {
            const Square ep = st->ep_square;
            if (!Evasions || !(check_mask & square_bb(ep + P::FORWARD)))
                for (Bitboard b = pawns & pawn_attacks[Them][ep]; b;)
                    *out++ = build_move(pop_lowest(b), ep, en_passant);
        }

        // 3. Promotions, per pawn: captures by target, then the step.
        for (Bitboard b = pawns & P::PROMOTION_RANK; b;) {
            const Square from = pop_lowest(b);
            for (Bitboard t = pawn_attacks[Us][from] & capture_targets; t;)
                out = add_promotions(out, from, pop_lowest(t), true);
            if (quiet_targets & square_bb(from + P::FORWARD))
                out = add_promotions(out, from, from + P::FORWARD, false);
        }

        // 4. and 5. Double then single pushes.
        const Bitboard single = P::forward(pawns_before_last) & empty;
        const Bitboard double_ = P::forward(single & P::forward(P::START_RANK)) & quiet_targets;
        out = add_shifted(out, double_, 2 * P::FORWARD, double_push);
        out = add_shifted(out, single & check_mask, P::FORWARD, quiet);

        // 6. to 9. Pieces: quiet moves, then captures, per piece.
        for (Bitboard b = ours[knight]; b;) {
            const Square from = pop_lowest(b);
            out = add_targets(out, from, knight_attacks[from] & quiet_targets, quiet);
            out = add_targets(out, from, knight_attacks[from] & capture_targets, capture);
        }
        for (Bitboard b = ours[bishop]; b;) {
            const Square from = pop_lowest(b);
            const Bitboard a = bishop_attacks(from, pos.occupied);
            out = add_targets(out, from, a & quiet_targets, quiet);
            out = add_targets(out, from, a & capture_targets, capture);
        }
        for (Bitboard b = ours[rook]; b;) {
            const Square from = pop_lowest(b);
            const Bitboard a = rook_attacks(from, pos.occupied);
            out = add_targets(out, from, a & quiet_targets, quiet);
            out = add_targets(out, from, a & capture_targets, capture);
        }
        for (Bitboard b = ours[queen]; b;) {
            const Square from = pop_lowest(b);
            const Bitboard a = queen_attacks(from, pos.occupied);
            out = add_targets(out, from, a & quiet_targets, quiet);
            out = add_targets(out, from, a & capture_targets, capture);
        }
    }

    // 10. King: quiet moves, castling (right and empty path only; attacks
    // are left to is_legal), captures. In check, the squares of the checking
    // line are never safe and castling is not possible.
    out = add_targets(out, k, king_attacks[k] & empty & (Evasions ? ~check_mask : ~Bitboard{0}), quiet);
    if (!Evasions) {
        const uint8_t rights = st->castling_rights;
        constexpr uint8_t king_side = Us == white ? white_king_side : black_king_side;
        constexpr uint8_t queen_side = Us == white ? white_queen_side : black_queen_side;
        constexpr Bitboard king_path = Us == white ? WHITE_KING_SIDE_PATH : BLACK_KING_SIDE_PATH;
        constexpr Bitboard queen_path = Us == white ? WHITE_QUEEN_SIDE_PATH : BLACK_QUEEN_SIDE_PATH;
        if ((rights & king_side) && !(pos.occupied & king_path)) *out++ = build_move(k, k + 2, king_castle);
        if ((rights & queen_side) && !(pos.occupied & queen_path))
            *out++ = build_move(k, k - 2, queen_castle);
    }
    out = add_targets(out, k, king_attacks[k] & enemies, capture);
    // The parser refuses material no game can reach, which keeps every
    // list well below its 256 slots.
    assert(out - list.moves <= 256);
    list.last = out;
}

}  // namespace

template <Color Us> void generate_pseudo_legal(const Position& pos, MoveList& list) {
    generate<Us, false>(pos, list);
}
template <Color Us> void generate_evasions(const Position& pos, MoveList& list) {
    generate<Us, true>(pos, list);
}

template void generate_pseudo_legal<white>(const Position&, MoveList&);
template void generate_pseudo_legal<black>(const Position&, MoveList&);
template void generate_evasions<white>(const Position&, MoveList&);
template void generate_evasions<black>(const Position&, MoveList&);

template <Color Us> MoveList& generate_legal_as(const Position& pos, MoveList& list) {
    list.clear();
    const BoardState* st = pos.state;
    if (st->checkers)
        generate<Us, true>(pos, list);
    else
        generate<Us, false>(pos, list);

    // Swap-with-last filtering: an illegal move is replaced by the last
    // move of the list, and the same slot is tested again.
    const Square k = lowest_square(pos.pieces[make_piece(king, Us)]);
    const Bitboard pinned = st->pinned;
    for (Move* m = list.moves; m != list.last;) {
        if (is_legal_as<Us>(pos, *m, k, pinned))
            ++m;
        else
            *m = *--list.last;
    }
    return list;
}

template MoveList& generate_legal_as<white>(const Position&, MoveList&);
template MoveList& generate_legal_as<black>(const Position&, MoveList&);

MoveList& generate_legal(const Position& pos, MoveList& list) {
    return pos.side_to_move == white ? generate_legal_as<white>(pos, list)
                                     : generate_legal_as<black>(pos, list);
}

bool is_legal(const Position& pos, Move move) {
    const Color us = pos.side_to_move;
    const Square k = king_square(pos, us);
    return us == white ? is_legal_as<white>(pos, move, k, pos.state->pinned)
                       : is_legal_as<black>(pos, move, k, pos.state->pinned);
}

bool attacked_by(const Position& pos, Square s, Color c) {
    return c == white ? attacked_with<white>(pos, s, pos.occupied)
                      : attacked_with<black>(pos, s, pos.occupied);
}

bool is_pseudo_legal(const Position& pos, Move move) {
    const BoardState* st = pos.state;
    const Color us = pos.side_to_move;
    const Square from = move_from(move), to = move_to(move);
    const int flag = move_flag(move);

    // Special moves are rare: compare with what generation would offer.
    if (flag >= 8 || flag == en_passant || flag == king_castle || flag == queen_castle) {
        MoveList scratch;
        if (us == white)
            st->checkers ? generate<white, true>(pos, scratch) : generate<white, false>(pos, scratch);
        else
            st->checkers ? generate<black, true>(pos, scratch) : generate<black, false>(pos, scratch);
        return scratch.contains(move);
    }

    // What is left: quiet moves, captures and double steps. A stored move
    // may come from another position (a table entry of another key), so the
    // flag must be the one generation gives this piece here: a rook's quiet
    // b5-b3 must not pass as a pawn's double step.
    if (flag != quiet && flag != capture && flag != double_push) return false;
    const Piece p = pos.board[from];
    if (p == no_piece || color_of(p) != us) return false;
    if (flag == double_push && type_of(p) != pawn) return false;
    if ((flag == capture) != (pos.board[to] != no_piece)) return false;
    if (pos.occupancy[us] & square_bb(to)) return false;

    const Square k = king_square(pos, us);
    switch (type_of(p)) {
        case pawn: {
            if (RANKS_1_AND_8 & square_bb(to)) return false;
            const int forward = us == white ? -8 : 8;
            if (flag == capture) {
                if (!(pawn_attacks[us][from] & square_bb(to))) return false;
            } else if (flag == quiet) {
                if (to != from + forward) return false;
            } else {
                const Bitboard start_rank = us == white ? RANK_2 : RANK_7;
                if (!(start_rank & square_bb(from)) || to != from + 2 * forward ||
                    pos.board[from + forward] != no_piece)
                    return false;
            }
            break;
        }
        case knight:
            if (!(knight_attacks[from] & square_bb(to))) return false;
            break;
        case bishop:
            if (!(bishop_attacks(from, pos.occupied) & square_bb(to))) return false;
            break;
        case rook:
            if (!(rook_attacks(from, pos.occupied) & square_bb(to))) return false;
            break;
        case queen:
            if (!(queen_attacks(from, pos.occupied) & square_bb(to))) return false;
            break;
        case king:
            if (!(king_attacks[from] & square_bb(to))) return false;
            if (!st->checkers) return true;
            return us == white ? !attacked_with<black>(pos, to, pos.occupied ^ square_bb(k))
                               : !attacked_with<white>(pos, to, pos.occupied ^ square_bb(k));
    }
    if (!st->checkers) return true;
    if (st->checkers & (st->checkers - 1)) return false;
    return st->check_mask & square_bb(to);
}

// Counting mirrors generation followed by the legality filter, but works on
// whole target sets: unpinned pieces other than the king need no test, a
// pinned piece keeps the targets on its pin line, and only king moves,
// castling and en passant are tested square by square.
template <Color Us> int count_legal_as(const Position& pos) {
    using P = PawnSide<Us>;
    constexpr Color Them = Us ^ 1;
    const BoardState* st = pos.state;
    const Bitboard own = pos.occupancy[Us], enemies = pos.occupancy[Them];
    const Bitboard occupied = pos.occupied, empty = ~occupied;
    const Bitboard* ours = pos.pieces + 6 * Us;
    const Square k = lowest_square(ours[king]);
    const Bitboard checkers = st->checkers;

    int count = 0;
    const Bitboard without_king = occupied ^ square_bb(k);
    for (Bitboard t = king_attacks[k] & ~own; t;)
        count += !attacked_with<Them>(pos, pop_lowest(t), without_king);
    if (checkers & (checkers - 1)) return count;

    const Bitboard target = checkers ? st->check_mask : ~own;
    const Bitboard pinned = st->pinned;

    if (!checkers) {
        const uint8_t rights = st->castling_rights;
        constexpr uint8_t king_side = Us == white ? white_king_side : black_king_side;
        constexpr uint8_t queen_side = Us == white ? white_queen_side : black_queen_side;
        constexpr Bitboard king_path = Us == white ? WHITE_KING_SIDE_PATH : BLACK_KING_SIDE_PATH;
        constexpr Bitboard queen_path = Us == white ? WHITE_QUEEN_SIDE_PATH : BLACK_QUEEN_SIDE_PATH;
        if ((rights & king_side) && !(occupied & king_path))
            count += !attacked_with<Them>(pos, k + 1, occupied) && !attacked_with<Them>(pos, k + 2, occupied);
        if ((rights & queen_side) && !(occupied & queen_path))
            count += !attacked_with<Them>(pos, k - 1, occupied) && !attacked_with<Them>(pos, k - 2, occupied);
    }

    // Pawns that are not pinned, as whole sets.
    const Bitboard pawns = ours[pawn] & ~pinned;
    const Bitboard before_last = pawns & ~P::PROMOTION_RANK, last = pawns & P::PROMOTION_RANK;
    const Bitboard single = P::forward(before_last) & empty;
    count += popcount(single & target);
    count += popcount(P::forward(single & P::forward(P::START_RANK)) & empty & target);
    count += popcount(P::capture_9(before_last) & enemies & target);
    count += popcount(P::capture_7(before_last) & enemies & target);
    if (last) {
        count += 4 * popcount(P::forward(last) & empty & target);
        count += 4 * popcount(P::capture_9(last) & enemies & target);
        count += 4 * popcount(P::capture_7(last) & enemies & target);
    }

    // Pinned pawns, one by one (rare): only targets on the pin line.
    for (Bitboard b = ours[pawn] & pinned; b;) {
        const Square from = pop_lowest(b);
        const Bitboard one = P::forward(square_bb(from)) & empty;
        const Bitboard two = P::forward(one & P::forward(P::START_RANK)) & empty;
        const Bitboard targets = (one | two | (pawn_attacks[Us][from] & enemies)) & target & line[from][k];
        count += popcount(targets) * ((square_bb(from) & P::PROMOTION_RANK) ? 4 : 1);
    }

    if (st->ep_square != no_square) {
        const Square ep = st->ep_square;
        if (!checkers || !(st->check_mask & square_bb(ep + P::FORWARD)))
            for (Bitboard b = ours[pawn] & pawn_attacks[Them][ep]; b;)
                count += en_passant_is_safe<Us>(pos, pop_lowest(b), ep, k);
    }

    // Pinned knights never move; pinned sliders stay on their pin line.
    for (Bitboard b = ours[knight] & ~pinned; b;) count += popcount(knight_attacks[pop_lowest(b)] & target);
    for (Bitboard b = ours[bishop] | ours[queen]; b;) {
        const Square from = pop_lowest(b);
        Bitboard t = bishop_attacks(from, occupied) & target;
        if (pinned & square_bb(from)) t &= line[from][k];
        count += popcount(t);
    }
    for (Bitboard b = ours[rook] | ours[queen]; b;) {
        const Square from = pop_lowest(b);
        Bitboard t = rook_attacks(from, occupied) & target;
        if (pinned & square_bb(from)) t &= line[from][k];
        count += popcount(t);
    }
    return count;
}

template int count_legal_as<white>(const Position&);
template int count_legal_as<black>(const Position&);

int count_legal(const Position& pos) {
    return pos.side_to_move == white ? count_legal_as<white>(pos) : count_legal_as<black>(pos);
}
