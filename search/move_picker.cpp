#include "search/move_picker.h"

#include "core/attacks.h"
#include "search/history.h"
#include "search/static_exchange.h"

// Buffer guard: the generators never write past the free part of `moves`
// (the whole buffer for captures, up to the held-back captures for quiet
// moves) and drop what does not fit; a losing capture that finds no free slot
// at the back is handed out at once instead of being held back. No legal
// chess position comes near the 256 slots.

namespace {

inline uint32_t pack(int16_t score, Move move) { return (uint32_t(uint16_t(score)) << 16) | move; }

template <Color Us> constexpr Bitboard forward(Bitboard b) { return Us == white ? b >> 8 : b << 8; }

inline Bitboard piece_reach(int type, Square from, Bitboard occupied) {
    switch (type) {
        case knight:
            return knight_attacks[from];
        case bishop:
            return bishop_attacks(from, occupied);
        case rook:
            return rook_attacks(from, occupied);
        default:
            return queen_attacks(from, occupied);
    }
}

// Appends moves while there is room below `limit`.
struct Emitter {
    Move* out;
    Move* limit;

    void add(Square from, Square to, int flag) {
        if (out < limit) *out++ = build_move(from, to, flag);
    }
    // A promotion as four moves: queen, rook, bishop, knight.
    void add_promotions(Square from, Square to, int queen_flag) {
        if (limit - out < 4) return;
        for (int i = 0; i < 4; ++i) *out++ = build_move(from, to, queen_flag - i);
    }
};

}  // namespace

template <Color Us> void MovePicker::generate_captures() {
    constexpr Color Them = Us ^ 1;
    constexpr Bitboard PROMOTION_RANK = Us == white ? RANK_7 : RANK_2;
    const Position& pos = *position;
    const BoardState& st = *pos.state;
    const Bitboard enemies = pos.occupancy[Them];
    Emitter emit{end, moves + PICKER_CAPACITY};  // nothing is held back yet

    // In double check only the king can move.
    if (!(st.checkers & (st.checkers - 1))) {
        // In single check every capture but the king's must take the checker.
        const Bitboard targets = st.checkers ? enemies & st.check_mask : enemies;
        const Bitboard pawns = pos.pieces[make_piece(pawn, Us)];
        const Bitboard normal = pawns & ~PROMOTION_RANK;

        // Pawn captures that change the square index by 9, then by 7; the
        // file masks stop a capture from wrapping around the board's edge.
        Bitboard t = (Us == white ? (normal >> 9) & NOT_H_FILE : (normal << 9) & NOT_A_FILE) & targets;
        while (t) {
            Square to = pop_lowest(t);
            emit.add(Us == white ? to + 9 : to - 9, to, capture);
        }
        t = (Us == white ? (normal >> 7) & NOT_A_FILE : (normal << 7) & NOT_H_FILE) & targets;
        while (t) {
            Square to = pop_lowest(t);
            emit.add(Us == white ? to + 7 : to - 7, to, capture);
        }

        if (st.ep_square != no_square) {
            const Square ep = st.ep_square;
            // In check, not when the double-stepped pawn's start square lies
            // on the checking line.
            const Square start = Us == white ? ep - 8 : ep + 8;
            if (!st.checkers || !(st.check_mask & square_bb(start))) {
                Bitboard b = pawn_attacks[Them][ep] & pawns;
                while (b) emit.add(pop_lowest(b), ep, en_passant);
            }
        }

        Bitboard promoting = pawns & PROMOTION_RANK;
        while (promoting) {
            Square from = pop_lowest(promoting);
            Bitboard b = pawn_attacks[Us][from] & targets;
            while (b) emit.add_promotions(from, pop_lowest(b), promo_capture_queen);
        }

        for (int type = knight; type <= queen; ++type) {
            Bitboard b = pos.pieces[make_piece(type, Us)];
            while (b) {
                Square from = pop_lowest(b);
                Bitboard a = piece_reach(type, from, pos.occupied) & targets;
                while (a) emit.add(from, pop_lowest(a), capture);
            }
        }
    }

    // Every position the parser accepts has its king, and no legal move
    // removes it. The mask only shows the compiler that the index stays in
    // the table (an empty set has 64 trailing zeros), which -Warray-bounds
    // cannot see otherwise.
    const Square k = lowest_square(pos.pieces[make_piece(king, Us)]) & 63;
    Bitboard a = king_attacks[k] & enemies;
    while (a) emit.add(k, pop_lowest(a), capture);
    end = emit.out;
}

template <Color Us> void MovePicker::generate_quiets() {
    constexpr Bitboard PROMOTION_RANK = Us == white ? RANK_7 : RANK_2;
    constexpr Bitboard START_RANK = Us == white ? RANK_2 : RANK_7;
    constexpr int FORWARD = Us == white ? -8 : 8;
    const Position& pos = *position;
    const BoardState& st = *pos.state;
    const Bitboard empty = ~pos.occupied;
    Emitter emit{end, bad_capture_slot + 1};  // below the held-back captures

    if (!(st.checkers & (st.checkers - 1))) {
        // In single check every move but the king's must block the line.
        const Bitboard blocks = st.checkers ? empty & st.check_mask : empty;
        const Bitboard pawns = pos.pieces[make_piece(pawn, Us)];

        Bitboard promoting = pawns & PROMOTION_RANK;
        while (promoting) {
            Square from = pop_lowest(promoting);
            if (blocks & square_bb(from + FORWARD)) emit.add_promotions(from, from + FORWARD, promo_queen);
        }

        Bitboard t = forward<Us>(forward<Us>(pawns & START_RANK) & empty) & blocks;
        while (t) {
            Square to = pop_lowest(t);
            emit.add(to - 2 * FORWARD, to, double_push);
        }
        t = forward<Us>(pawns & ~PROMOTION_RANK) & blocks;
        while (t) {
            Square to = pop_lowest(t);
            emit.add(to - FORWARD, to, quiet);
        }

        for (int type = knight; type <= queen; ++type) {
            Bitboard b = pos.pieces[make_piece(type, Us)];
            while (b) {
                Square from = pop_lowest(b);
                Bitboard a = piece_reach(type, from, pos.occupied) & blocks;
                while (a) emit.add(from, pop_lowest(a), quiet);
            }
        }
    }

    // The king never steps onto the checking line (it stays attacked there).
    // (The mask as in generate_captures.)
    const Square k = lowest_square(pos.pieces[make_piece(king, Us)]) & 63;
    Bitboard a = king_attacks[k] & empty;
    if (st.checkers) a &= ~st.check_mask;
    while (a) emit.add(k, pop_lowest(a), quiet);

    // Castling: rights and empty squares only; attacked squares are left to
    // the legality test.
    if (!st.checkers) {
        constexpr uint8_t KING_SIDE = Us == white ? white_king_side : black_king_side;
        constexpr uint8_t QUEEN_SIDE = Us == white ? white_queen_side : black_queen_side;
        constexpr Bitboard KING_PATH = Us == white ? WHITE_KING_SIDE_PATH : BLACK_KING_SIDE_PATH;
        constexpr Bitboard QUEEN_PATH = Us == white ? WHITE_QUEEN_SIDE_PATH : BLACK_QUEEN_SIDE_PATH;
        if ((st.castling_rights & KING_SIDE) && !(pos.occupied & KING_PATH)) emit.add(k, k + 2, king_castle);
        if ((st.castling_rights & QUEEN_SIDE) && !(pos.occupied & QUEEN_PATH))
            emit.add(k, k - 2, queen_castle);
    }
    end = emit.out;
}

// Scores the captures in [begin, end) and sorts them by insertion in
// generation order: a move passes only moves with a strictly lower score, so
// ties keep their generation order.
void MovePicker::score_captures(Move* begin) {
    const Color side = position->side_to_move;
    for (Move* p = begin; p < end; ++p) {
        const Move m = *p;
        const Square to = move_to(m);
        const int mover = type_of(position->board[move_from(m)]);
        const Piece victim = position->board[to];
        const int victim_type = victim == no_piece ? pawn : type_of(victim);  // en passant: a pawn
        int score = MVV_VALUES[victim_type];
        if (victim_type != king) score += history->capture[side][mover][victim_type][to];
        if (is_promotion(m)) score += SEE_PIECE_VALUES[promotion_type(m)];
        const int16_t s = int16_t(score);

        Move* q = p;
        while (q > begin && scores[q - 1 - moves] < s) {
            *q = q[-1];
            scores[q - moves] = scores[q - 1 - moves];
            --q;
        }
        *q = m;
        scores[q - moves] = s;
    }
}

void MovePicker::score_quiets(Move* begin) {
    const Color side = position->side_to_move;
    uint16_t earlier1 = search_stack[-1].cont_index;
    uint16_t earlier2 = search_stack[-2].cont_index;
    if (earlier1 == 0xFFFF) earlier1 = 0;
    if (earlier2 == 0xFFFF) earlier2 = 0;
    const auto& continuation1 = history->continuation_1[side][earlier1 >> 6][earlier1 & 63];
    const auto& continuation2 = history->continuation_2[side][earlier2 >> 6][earlier2 & 63];

    for (Move* p = begin; p < end; ++p) {
        const Move m = *p;
        const Square from = move_from(m), to = move_to(m);
        const int type = type_of(position->board[from]);
        const int score = continuation2[type][to] + continuation1[type][to] +
                          (history->butterfly[side][from][to] + history->piece_to[side][type][to]) / 2;
        const int16_t s = int16_t(score);

        Move* q = p;
        while (q > begin && scores[q - 1 - moves] < s) {
            *q = q[-1];
            scores[q - moves] = scores[q - 1 - moves];
            --q;
        }
        *q = m;
        scores[q - moves] = s;
    }
}

uint32_t MovePicker::next_move() {
    switch (stage) {
        case STAGE_TT_MOVE:
            // The table move first: a cutoff by it costs no generation at all.
            stage = STAGE_GENERATE_CAPTURES;
            return tt_move;

        case STAGE_GENERATE_CAPTURES:
            // Generate and order every capture (victim value plus history).
            stage = STAGE_GOOD_CAPTURES;
            if (position->side_to_move == white)
                generate_captures<white>();
            else
                generate_captures<black>();
            score_captures(moves);
            quiets_begin = end;
            cursor = moves;
            [[fallthrough]];

        case STAGE_GOOD_CAPTURES:
            // Captures that do not lose material in the exchange on the target
            // square; the losing ones wait at the back of the buffer until
            // every quiet move has had its turn.
            while (cursor < quiets_begin) {
                const Move m = *cursor;
                const int16_t s = scores[cursor - moves];
                ++cursor;
                if (m == tt_move) continue;
                if (static_exchange(*position, m) >= see_threshold || bad_capture_slot < end)
                    return pack(s, m);
                *bad_capture_slot-- = m;
            }
            stage = STAGE_GENERATE_QUIETS;
            [[fallthrough]];

        case STAGE_GENERATE_QUIETS:
            // Quiescence and ProbCut stop after the good captures.
            if (captures_only) {
                stage = STAGE_DONE;
                return 0;
            }
            if (position->side_to_move == white)
                generate_quiets<white>();
            else
                generate_quiets<black>();
            score_quiets(quiets_begin);
            cursor = quiets_begin;
            stage = STAGE_QUIETS;
            [[fallthrough]];

        case STAGE_QUIETS:
            // Quiet moves by history score (skip_quiets() jumps to the end).
            while (cursor < end) {
                const Move m = *cursor;
                const int16_t s = scores[cursor - moves];
                ++cursor;
                if (m != tt_move) return pack(s, m);
            }
            stage = STAGE_BAD_CAPTURES;
            cursor = moves + PICKER_CAPACITY - 1;
            [[fallthrough]];

        case STAGE_BAD_CAPTURES:
            // The held-back captures, in the order they were held back.
            while (cursor > bad_capture_slot) {
                const Move m = *cursor--;
                if (m != tt_move) return pack(-1, m);
            }
            stage = STAGE_DONE;
            [[fallthrough]];

        default:
            // Exhausted.
            return 0;
    }
}
