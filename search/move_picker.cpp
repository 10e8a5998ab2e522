#include "search/move_picker.h"

#include "core/movegen.h"
#include "search/history.h"
#include "search/score.h"
#include "search/static_exchange.h"

// Buffer guard: the generator never writes past the free part of `moves`
// (the whole buffer for captures, up to the held-back captures for quiet
// moves) and drops what does not fit; a losing capture that finds no free slot
// at the back is handed out at once instead of being held back. No legal
// chess position comes near the 256 slots.

namespace {

inline uint32_t pack(int16_t score, Move move) { return (uint32_t(uint16_t(score)) << 16) | move; }

}  // namespace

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
    if (earlier1 == no_continuation) earlier1 = 0;
    if (earlier2 == no_continuation) earlier2 = 0;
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
            // Nothing is held back yet: the whole buffer is free.
            end = generate_moves<GEN_CAPTURES>(*position, end, moves + PICKER_CAPACITY);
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
            end = generate_moves<GEN_QUIETS>(*position, end, bad_capture_slot + 1);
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
