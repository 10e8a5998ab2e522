// The move generator: one body for captures, quiet moves or both, out of
// check or in check, with an output policy that writes the moves (into a list,
// or within a limit for the picker) or counts the legal ones for perft. Also
// the legality filter and the stored-move test.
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

// Out of check, whether no square the castling king crosses or reaches is
// attacked. The rook is taken off the board for the test: in Fischer random
// chess it may stand between the king's target and an enemy rook or queen on
// the first rank, a shield that it takes away when it moves.
template <Color Us> inline bool castling_is_safe(const Position& pos, int index) {
    const Bitboard occupied = pos.occupied ^ square_bb(pos.castling_rook[index]);
    for (Bitboard b = pos.castling_safe[index]; b;)
        if (attacked_with<Us ^ 1>(pos, pop_lowest(b), occupied)) return false;
    return true;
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
        if (is_castling(move)) {
            if (attacked_with<Them>(pos, k, occupied)) return false;
            return castling_is_safe<Us>(pos, castling_index(move));
        }
        // Without the king in the blockers a slider's ray runs on through
        // its present square, so stepping back along a check is refused.
        return !attacked_with<Them>(pos, to, occupied ^ square_bb(k));
    }
    // A pinned piece may only move along the line of its pin.
    return line[from][to] & square_bb(k);
}

// Output policies of the generator. Both take the moves a whole set at a
// time, in the calls below, so that the counter can count sets.

// Writes the moves from `out` on. Bounded, it writes only while there is room
// below `limit` and drops what does not fit (a promotion goes in with all four
// pieces or not at all); unbounded, it fills a MoveList, whose 256 slots no
// position the parser accepts can use up.
template <bool Bounded> struct MoveWriter {
    Move* out;
    Move* limit;

    bool has_room(int n) const { return !Bounded || limit - out >= n; }
    void add(Square from, Square to, int flag) {
        if (has_room(1)) *out++ = build_move(from, to, flag);
    }

    // A pawn set moved by `Delta`: each target came from target - Delta.
    template <int Delta> void pawn_moves(Bitboard targets, int flag) {
        while (targets) {
            const Square to = pop_lowest(targets);
            add(to - Delta, to, flag);
        }
    }
    // The four promotions to each target, queen first, in one store.
    void promotions(Square from, Bitboard targets, int knight_flag) {
        while (targets) {
            const uint64_t base = build_move(from, pop_lowest(targets), knight_flag);
            const uint64_t four =
                (base | 0x3000) | (base | 0x2000) << 16 | (base | 0x1000) << 32 | base << 48;
            if (!has_room(4)) continue;
            std::memcpy(out, &four, sizeof four);
            out += 4;
        }
    }
    void en_passant_move(Square from, Square to) { add(from, to, en_passant); }
    // A piece's quiet moves, then its captures.
    void piece_moves(Square from, Bitboard attacks, Bitboard quiet_targets, Bitboard capture_targets) {
        for (Bitboard t = attacks & quiet_targets; t;) add(from, pop_lowest(t), quiet);
        for (Bitboard t = attacks & capture_targets; t;) add(from, pop_lowest(t), capture);
    }
    void king_moves(Square k, Bitboard targets, int flag) {
        while (targets) add(k, pop_lowest(targets), flag);
    }
    void castling(Square k, Square to, int flag, int) { add(k, to, flag); }
};

// Counts the legal moves among those it is given, without writing them:
// what generation followed by the legality filter would keep. A piece that is
// not pinned needs no test, a pinned one keeps the targets on its pin line,
// and only king moves, castling and en passant are tested square by square.
// Most positions have no pinned piece at all; `Pins` false is the counter for
// them, without a pin test.
template <Color Us, bool Pins> struct LegalCounter {
    static constexpr Color Them = Us ^ 1;
    const Position& pos;
    Square k;
    Bitboard pinned;
    Bitboard without_king;
    int count = 0;

    explicit LegalCounter(const Position& p)
        : pos(p),
          k(lowest_square(p.pieces[make_piece(king, Us)])),
          pinned(p.state->pinned),
          without_king(p.occupied ^ square_bb(k)) {}

    Bitboard along_pin(Square from, Bitboard targets) const {
        return Pins && (pinned & square_bb(from)) ? targets & line[from][k] : targets;
    }

    template <int Delta> void pawn_moves(Bitboard targets, int) {
        count += popcount(targets);
        if constexpr (Pins) {
            // The targets of pinned pawns: the pinned set moved the same way
            // (a target has one origin, so no other pawn's target is among
            // them).
            for (Bitboard b = targets & (Delta > 0 ? pinned << Delta : pinned >> -Delta); b;) {
                const Square to = pop_lowest(b);
                count -= !(line[to - Delta][k] & square_bb(to));
            }
        }
    }
    void promotions(Square from, Bitboard targets, int) { count += 4 * popcount(along_pin(from, targets)); }
    void en_passant_move(Square from, Square to) { count += en_passant_is_safe<Us>(pos, from, to, k); }
    // Pinned knights never move: no knight target lies on a line through its
    // square.
    void piece_moves(Square from, Bitboard attacks, Bitboard quiet_targets, Bitboard capture_targets) {
        count += popcount(along_pin(from, attacks & (quiet_targets | capture_targets)));
    }
    // Without the king in the blockers a slider's ray runs on through its
    // present square, so stepping back along a check is refused.
    void king_moves(Square, Bitboard targets, int) {
        while (targets) count += !attacked_with<Them>(pos, pop_lowest(targets), without_king);
    }
    // Castling is generated only out of check: the squares passed and reached
    // are what is left to test.
    void castling(Square, Square, int, int index) { count += castling_is_safe<Us>(pos, index); }
};

// The one generator body, for every kind of pass and both output policies.
// Out of check every target is allowed; in check (Evasions) non-king moves
// must capture the checker or block. The order of a full pass is fixed (the
// picker's stages and the tests rely on it), and a pass of one kind gives that
// kind's moves in the same relative order:
//   pawn captures (the two diagonal sweeps in turn), en passant, promotions per
//   pawn (captures by target, then the step), double then single pushes, then
//   knights, bishops, rooks, queens (per piece: quiet moves, then captures),
//   and last the king: quiet moves, castling, captures.
// Always inlined: only inside its caller does a policy's state (the counter's
// count, the writer's end) stay in registers.
template <Color Us, GenKind Kind, bool Evasions, class Out>
[[gnu::always_inline]] inline void generate(const Position& pos, Out& out) {
    using P = PawnSide<Us>;
    constexpr Color Them = Us ^ 1;
    constexpr bool CAPTURES = Kind & GEN_CAPTURES;
    constexpr bool QUIETS = Kind & GEN_QUIETS;
    const BoardState* st = pos.state;
    const Bitboard enemies = pos.occupancy[Them];
    const Bitboard empty = ~pos.occupied;
    const Bitboard* ours = pos.pieces + 6 * Us;
    // Every position the parser accepts has its king, and no legal move
    // removes it. The mask only shows the compiler that the index stays in
    // the tables (an empty set has 64 trailing zeros), which -Warray-bounds
    // cannot see otherwise.
    const Square k = lowest_square(ours[king]) & 63;
    const Bitboard check_mask = Evasions ? st->check_mask : ~Bitboard{0};

    // In double check only the king moves.
    if (!Evasions || !(st->checkers & (st->checkers - 1))) {
        const Bitboard capture_targets = CAPTURES ? enemies & check_mask : 0;
        const Bitboard quiet_targets = QUIETS ? empty & check_mask : 0;
        const Bitboard pawns = ours[pawn];
        const Bitboard pawns_before_last = pawns & ~P::PROMOTION_RANK;

        if constexpr (CAPTURES) {
            out.template pawn_moves<P::DELTA_9>(P::capture_9(pawns_before_last) & capture_targets, capture);
            out.template pawn_moves<P::DELTA_7>(P::capture_7(pawns_before_last) & capture_targets, capture);

            // In check en passant can only help when the double step did not
            // uncover the check through its origin square.
            if (st->ep_square != no_square) {
                const Square ep = st->ep_square;
                if (!Evasions || !(check_mask & square_bb(ep + P::FORWARD)))
                    for (Bitboard b = pawns & pawn_attacks[Them][ep]; b;)
                        out.en_passant_move(pop_lowest(b), ep);
            }
        }

        for (Bitboard b = pawns & P::PROMOTION_RANK; b;) {
            const Square from = pop_lowest(b);
            if constexpr (CAPTURES)
                out.promotions(from, pawn_attacks[Us][from] & capture_targets, promo_capture_knight);
            if constexpr (QUIETS)
                out.promotions(from, square_bb(from + P::FORWARD) & quiet_targets, promo_knight);
        }

        if constexpr (QUIETS) {
            const Bitboard single = P::forward(pawns_before_last) & empty;
            const Bitboard double_ = P::forward(single & P::forward(P::START_RANK)) & quiet_targets;
            out.template pawn_moves<2 * P::FORWARD>(double_, double_push);
            out.template pawn_moves<P::FORWARD>(single & check_mask, quiet);
        }

        for (Bitboard b = ours[knight]; b;) {
            const Square from = pop_lowest(b);
            out.piece_moves(from, knight_attacks[from], quiet_targets, capture_targets);
        }
        for (Bitboard b = ours[bishop]; b;) {
            const Square from = pop_lowest(b);
            out.piece_moves(from, bishop_attacks(from, pos.occupied), quiet_targets, capture_targets);
        }
        for (Bitboard b = ours[rook]; b;) {
            const Square from = pop_lowest(b);
            out.piece_moves(from, rook_attacks(from, pos.occupied), quiet_targets, capture_targets);
        }
        for (Bitboard b = ours[queen]; b;) {
            const Square from = pop_lowest(b);
            out.piece_moves(from, queen_attacks(from, pos.occupied), quiet_targets, capture_targets);
        }
    }

    // The king never steps onto the checking line (it stays attacked there).
    // Castling needs the right and an empty path (the squares the king and
    // the rook cross or reach, less their own); whether the king crosses
    // attacked squares is left to the legality test.
    if constexpr (QUIETS) {
        out.king_moves(k, king_attacks[k] & empty & ~(Evasions ? check_mask : Bitboard{0}), quiet);
        if constexpr (!Evasions) {
            constexpr int king_side = 2 * Us, queen_side = 2 * Us + 1;
            constexpr Square king_side_to = Us == white ? 62 : 6, queen_side_to = Us == white ? 58 : 2;
            const uint8_t rights = st->castling_rights;
            if ((rights & (1 << king_side)) && !(pos.occupied & pos.castling_empty[king_side]))
                out.castling(k, king_side_to, king_castle, king_side);
            if ((rights & (1 << queen_side)) && !(pos.occupied & pos.castling_empty[queen_side]))
                out.castling(k, queen_side_to, queen_castle, queen_side);
        }
    }
    if constexpr (CAPTURES) out.king_moves(k, king_attacks[k] & enemies, capture);
}

// The pass the position asks for: evasions when in check.
template <Color Us, GenKind Kind, class Out>
[[gnu::always_inline]] inline void generate_here(const Position& pos, Out& out) {
    if (pos.state->checkers)
        generate<Us, Kind, true>(pos, out);
    else
        generate<Us, Kind, false>(pos, out);
}

// A full pass into a MoveList.
template <Color Us, bool Evasions> void generate_into(const Position& pos, MoveList& list) {
    MoveWriter<false> out{list.last, nullptr};
    generate<Us, GEN_ALL, Evasions>(pos, out);
    assert(out.out - list.moves <= 256);
    list.last = out.out;
}

// The legal-move count: the full pass with the counting policy. Kept out of
// line: inlined into count_legal_as, its only caller, the two variants share
// one frame and perft's counting runs 0.2 % more instructions.
template <Color Us, bool Pins> [[gnu::noinline]] int count_with(const Position& pos) {
    LegalCounter<Us, Pins> counter(pos);
    generate_here<Us, GEN_ALL>(pos, counter);
    return counter.count;
}

// What is left for the stored-move test once the special moves are compared
// with generation: quiet moves, captures and double steps. A stored move may
// come from another position (a table entry of another key), so the flag must
// be the one generation gives this piece here: a rook's quiet b5-b3 must not
// pass as a pawn's double step.
template <Color Us> bool is_plain_pseudo_legal(const Position& pos, Move move) {
    using P = PawnSide<Us>;
    constexpr Color Them = Us ^ 1;
    const BoardState* st = pos.state;
    const Square from = move_from(move), to = move_to(move);
    const int flag = move_flag(move);
    if (flag != quiet && flag != capture && flag != double_push) return false;
    const Piece p = pos.board[from];
    if (p == no_piece || color_of(p) != Us) return false;
    if (flag == double_push && type_of(p) != pawn) return false;
    if ((flag == capture) != (pos.board[to] != no_piece)) return false;
    if (pos.occupancy[Us] & square_bb(to)) return false;

    switch (type_of(p)) {
        case pawn:
            if (RANKS_1_AND_8 & square_bb(to)) return false;
            if (flag == capture) {
                if (!(pawn_attacks[Us][from] & square_bb(to))) return false;
            } else if (flag == quiet) {
                if (to != from + P::FORWARD) return false;
            } else if (!(P::START_RANK & square_bb(from)) || to != from + 2 * P::FORWARD ||
                       pos.board[from + P::FORWARD] != no_piece) {
                return false;
            }
            break;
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
            return !st->checkers || !attacked_with<Them>(pos, to, pos.occupied ^ square_bb(from));
    }
    if (!st->checkers) return true;
    if (st->checkers & (st->checkers - 1)) return false;
    return st->check_mask & square_bb(to);
}

}  // namespace

template <Color Us> void generate_pseudo_legal(const Position& pos, MoveList& list) {
    generate_into<Us, false>(pos, list);
}
template <Color Us> void generate_evasions(const Position& pos, MoveList& list) {
    generate_into<Us, true>(pos, list);
}

template void generate_pseudo_legal<white>(const Position&, MoveList&);
template void generate_pseudo_legal<black>(const Position&, MoveList&);
template void generate_evasions<white>(const Position&, MoveList&);
template void generate_evasions<black>(const Position&, MoveList&);

template <GenKind Kind> Move* generate_moves(const Position& pos, Move* out, Move* limit) {
    MoveWriter<true> writer{out, limit};
    if (pos.side_to_move == white)
        generate_here<white, Kind>(pos, writer);
    else
        generate_here<black, Kind>(pos, writer);
    return writer.out;
}

template Move* generate_moves<GEN_CAPTURES>(const Position&, Move*, Move*);
template Move* generate_moves<GEN_QUIETS>(const Position&, Move*, Move*);
template Move* generate_moves<GEN_ALL>(const Position&, Move*, Move*);

template <Color Us> MoveList& generate_legal_as(const Position& pos, MoveList& list) {
    list.clear();
    const BoardState* st = pos.state;
    if (st->checkers)
        generate_into<Us, true>(pos, list);
    else
        generate_into<Us, false>(pos, list);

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

bool is_pseudo_legal(const Position& pos, Move move) {
    const Color us = pos.side_to_move;
    const int flag = move_flag(move);

    // Special moves are rare: compare with what generation would offer.
    if (flag >= 8 || flag == en_passant || flag == king_castle || flag == queen_castle) {
        MoveList scratch;
        if (us == white)
            pos.state->checkers ? generate_evasions<white>(pos, scratch)
                                : generate_pseudo_legal<white>(pos, scratch);
        else
            pos.state->checkers ? generate_evasions<black>(pos, scratch)
                                : generate_pseudo_legal<black>(pos, scratch);
        return scratch.contains(move);
    }
    return us == white ? is_plain_pseudo_legal<white>(pos, move) : is_plain_pseudo_legal<black>(pos, move);
}

template <Color Us> int count_legal_as(const Position& pos) {
    return pos.state->pinned ? count_with<Us, true>(pos) : count_with<Us, false>(pos);
}

template int count_legal_as<white>(const Position&);
template int count_legal_as<black>(const Position&);
