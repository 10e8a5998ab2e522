// Quiescence search: resolves captures at the horizon so that a leaf is not
// scored in the middle of an exchange. Stand pat on the corrected static
// evaluation, prune captures that cannot reach alpha, search the rest from a
// captures-only picker; the table is read and written with depth 0. A side in
// check cannot stand pat: it searches every evasion, and without one it is
// mated.
#include "search/quiescence.h"

#include "core/make_move.h"
#include "core/movegen.h"
#include "nnue/accumulator.h"
#include "nnue/evaluate.h"
#include "search/history.h"
#include "search/move_picker.h"
#include "search/score.h"
#include "search/search_control.h"
#include "search/search_state.h"
#include "search/static_exchange.h"
#include "search/tt.h"

namespace {

constexpr int DELTA_MARGIN = 150;

// The quiescence score of move m for the side to move, searched with the
// window (alpha, beta) one ply further.
inline int child_score(SearchState& s, Move m, BoardState& state, int alpha, int beta,
                       SearchStackEntry* child) {
    make_move(s.position, m, state);
    push_accumulator(s.accumulators, s.position, m);
    const int score = -quiescence(s, -beta, -alpha, child);
    pop_accumulator(s.accumulators);
    unmake_move(s.position, m);
    return score;
}

// A side in check at the horizon: every legal evasion, quiet ones included,
// is searched (no stand pat, no delta test); with none the side is mated.
[[gnu::noinline]] int evasions(SearchState& s, int alpha, int beta, SearchStackEntry* entry, TTSlot* slot,
                               uint64_t key, Move table_move) {
    Position& pos = s.position;
    const int ply = entry->ply;
    const Move tt_move = accepted_tt_move(pos, table_move, false);
    MovePicker picker;
    picker.init(pos, s.history, tt_move, entry, false, 0);
    BoardState state;
    int best_score = -mate_score + ply;
    Move best_move = 0;
    uint8_t bound = bound_upper;

    while (const Move m = picker_move(picker.next_move())) {
        if (!is_legal(pos, m)) continue;
        entry->cont_index = uint16_t(type_of(pos.board[move_from(m)]) * 64 + move_to(m));
        const int score = child_score(s, m, state, alpha, beta, entry + 1);

        if (search_must_stop()) return alpha;

        if (score > best_score) {
            best_score = score;
            best_move = m;
            if (score > alpha) {
                if (score >= beta) {
                    bound = bound_lower;
                    break;
                }
                alpha = score;
                bound = bound_exact;
            }
        }
    }

    tt_store(slot, key, best_score, ply, no_eval, best_move, 0, bound);
    return best_score;
}

}  // namespace

int quiescence(SearchState& s, int alpha, int beta, SearchStackEntry* entry) {
    Position& pos = s.position;
    const int ply = entry->ply;
    count_node(s);
    if (ply > s.sel_depth) s.sel_depth = ply;
    if (search_must_stop()) return alpha;
    if (ply >= MAX_PLY) return evaluate(pos, s.accumulators);

    const BoardState* st = pos.state;
    const uint64_t key = st->key;
    const bool in_check = st->checkers != 0;
    TTSlot* slot = tt_slot(key);
    const TTEntry tt = tt_load(slot);
    const bool tt_hit = tt.key == key;

    Move best_move = 0;
    int tt_score = 0, tt_bound = bound_exact;
    if (tt_hit) {
        tt_score = score_from_tt(tt.score, ply);
        tt_bound = tt.gen_bound & 3;
        if (tt_bound == bound_exact || (tt_bound == bound_lower && tt_score >= beta) ||
            (tt_bound == bound_upper && tt_score <= alpha))
            return tt_score;
        best_move = tt.move;
    }
    // In check the static evaluation plays no part: it is not computed.
    if (in_check) return evasions(s, alpha, beta, entry, slot, key, best_move);

    const int raw_eval = tt_hit && tt.eval != no_eval ? tt.eval : int16_t(evaluate(pos, s.accumulators));
    int stand_pat = int16_t(corrected_eval(s.history, pos, raw_eval));
    // The table's bound tightens the static evaluation (an exact score has
    // been returned above).
    if (tt_hit) stand_pat = tt_tightened_eval(stand_pat, tt_score, tt_bound);

    if (stand_pat >= beta) return stand_pat;
    if (stand_pat > alpha) alpha = stand_pat;
    int best_score = stand_pat;
    uint8_t bound = bound_upper;

    // The table move goes first if it is a capture that fits the position.
    const Move tt_move = accepted_tt_move(pos, best_move, true);
    MovePicker picker;
    picker.init(pos, s.history, tt_move, entry, true, 0);
    CaptureTried tried[PICKER_CAPACITY + 1];
    int tried_count = 0;
    BoardState state;

    while (const Move m = picker_move(picker.next_move())) {
        if (!is_legal(pos, m)) continue;
        const Square from = move_from(m), to = move_to(m);
        const Piece victim = pos.board[to];
        // Delta test: even winning the victim outright leaves us below alpha.
        if (!is_promotion(m)) {
            int value = stand_pat + (victim == no_piece ? 0 : SEE_PIECE_VALUES[type_of(victim)]);
            if (value + DELTA_MARGIN < alpha) continue;
        }
        const int mover = type_of(pos.board[from]);
        entry->cont_index = uint16_t(mover * 64 + to);
        const int score = child_score(s, m, state, alpha, beta, entry + 1);

        if (search_must_stop()) return alpha;

        const bool is_ep = move_flag(m) == en_passant;
        if (score > best_score) {
            best_move = m;
            best_score = score;
            if (score > alpha) {
                if (score >= beta) {
                    if (victim != no_piece || is_ep)
                        update_capture_history(s.history, tried, tried_count, pos.side_to_move, mover,
                                               is_ep ? Piece(white_pawn) : victim, to, 1);
                    bound = bound_lower;
                    break;
                }
                alpha = score;
                bound = bound_exact;
            }
        }
        record_tried_capture(tried, tried_count, mover, victim, to, is_ep);
    }

    tt_store(slot, key, best_score, ply, raw_eval, best_move, 0, bound);
    return best_score;
}
