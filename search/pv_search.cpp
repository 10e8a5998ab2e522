// The principal variation search: fail-soft alpha-beta with a null window for
// every move after the first, table cutoffs, draw and mate scores, node
// pruning (reverse futility, razoring, null move, ProbCut), late-move pruning
// and reductions, history updates at a cutoff and correction feedback.
#include "search/pv_search.h"

#include <algorithm>

#include "core/make_move.h"
#include "core/movegen.h"
#include "nnue/accumulator.h"
#include "nnue/evaluate.h"
#include "search/history.h"
#include "search/move_picker.h"
#include "search/pruning.h"
#include "search/quiescence.h"
#include "search/repetition.h"
#include "search/score.h"
#include "search/search_control.h"
#include "search/search_report.h"
#include "search/search_state.h"
#include "search/tt.h"

namespace {

// A quiet move for the history tables: no capture of any kind, no promotion
// (castling and double pushes are quiet). The flags decide: a Fischer random
// king may castle onto its own rook's square.
inline bool is_quiet_move(const Position&, Move m) { return !is_capture(m) && !is_promotion(m); }

// ProbCut: a capture whose exchange value clears pc_beta - eval and whose
// reply search (quiescence, then a reduced null-window search) still beats
// pc_beta proves the node. Returns the proving score or no_prune. Kept out of
// pv_search so that its picker does not enlarge every search frame.
struct TableProbe {
    bool hit;
    int score;
    int depth;
    Move move;
};

[[gnu::noinline]] int probcut(SearchState& s, int beta, int depth, int eval, bool improving, bool cut_node,
                              SearchStackEntry* entry, TTSlot* slot, uint64_t key, int raw_eval,
                              const TableProbe& tt) {
    Position& pos = s.position;
    const int pc_beta = probcut_beta(beta, improving);
    // The table already says a shallower search stays below pc_beta.
    if (tt.hit && tt.depth >= depth - 3 && tt.score < pc_beta) return no_prune;

    const Move accepted = accepted_tt_move(pos, tt.move, true);
    MovePicker picker;
    picker.init(pos, s.history, accepted, entry, true, pc_beta - eval);
    BoardState state;
    PvLine child_pv;
    while (const Move m = picker_move(picker.next_move())) {
        if (!is_legal(pos, m)) continue;
        entry->cont_index = uint16_t(type_of(pos.board[move_from(m)]) * 64 + move_to(m));
        make_move(pos, m, state);
        push_accumulator(s.accumulators, pos, m);
        int score = -quiescence(s, -pc_beta, -pc_beta + 1, entry + 1);
        if (score >= pc_beta) {
            child_pv.clear();
            score = -pv_search(s, -pc_beta, -pc_beta + 1, depth - 4, child_pv, !cut_node, entry + 1);
        }
        pop_accumulator(s.accumulators);
        unmake_move(pos, m);
        // A stopped child returns its alpha, which reads as a proof here:
        // neither store it nor return it.
        if (search_must_stop()) return no_prune;
        if (score >= pc_beta) {
            tt_store(slot, key, score, entry->ply, raw_eval, m, depth - 3, bound_lower);
            return score;
        }
    }
    return no_prune;
}

}  // namespace

int pv_search(SearchState& s, int alpha, int beta, int depth, PvLine& pv, bool cut_node,
              SearchStackEntry* entry) {
    Position& pos = s.position;
    const int ply = entry->ply;
    const BoardState* st = pos.state;
    const bool in_check = st->checkers != 0;
    const bool pv_node = beta - alpha > 1;
    const bool root = ply == 0;

    // ---- Entry checks
    count_node(s);
    if (s.nodes.load(std::memory_order_relaxed) >= s.node_check_at) [[unlikely]]
        node_checkpoint(s);
    if (search_must_stop()) return alpha;
    if (ply > s.sel_depth) s.sel_depth = ply;
    if (ply >= MAX_PLY) return in_check ? 0 : evaluate(pos, s.accumulators);

    if (!root) {
        // Mate-distance pruning: no line from here beats a mate already found
        // nearer the root.
        alpha = std::max(alpha, ply - mate_score);
        beta = std::min(beta, mate_score - 1 - ply);
        if (alpha >= beta) return alpha;
        // A move back to an earlier position lets the side to move claim 0.
        if (alpha < 0 && has_upcoming_repetition(pos, ply)) {
            alpha = 0;
            if (beta <= 0) return 0;
        }
        if (st->repetitions > 2 || st->halfmove_clock > 99) return 0;
        if (in_check) ++depth;
    }

    if (depth <= 0) return quiescence(s, alpha, beta, entry);

    // ---- Transposition table
    const uint64_t key = st->key;
    TTSlot* slot = tt_slot(key);
    const TTEntry tt = tt_load(slot);
    const bool tt_hit = tt.key == key;
    // On a miss this is another position's move; the picker gets it only if
    // it is pseudo-legal here.
    const Move tt_move = tt.move;
    int tt_score = 0, tt_bound = bound_exact, tt_depth = 0;
    if (tt_hit) {
        tt_score = score_from_tt(tt.score, ply);
        tt_bound = tt.gen_bound & 3;
        tt_depth = tt.depth;
    }

    if (tt_hit && tt_depth >= depth && !pv_node) {
        const bool fails_high = tt_score >= beta && tt_bound != bound_upper;
        if (fails_high || tt_bound == bound_exact) {
            if (fails_high && tt_move && is_quiet_move(pos, tt_move))
                update_quiet_histories(s.history, pos, depth, tt_move, entry, nullptr, 0);
            return tt_score;
        }
        if (tt_bound == bound_upper && tt_score <= alpha) return tt_score;
    }

    // ---- Static evaluation
    int raw_eval = no_eval;
    int eval = no_eval;
    bool improving = false;
    bool futile = false;
    if (in_check) {
        entry->static_eval = no_eval;
    } else {
        raw_eval = tt_hit && tt.eval != no_eval ? tt.eval : int16_t(evaluate(pos, s.accumulators));
        eval = int16_t(corrected_eval(s.history, pos, raw_eval));
        if (tt_hit) eval = tt_tightened_eval(eval, tt_score, tt_bound);
        entry->static_eval = int16_t(eval);

        const int eval2 = entry[-2].static_eval;
        if (eval2 != no_eval) {
            improving = eval2 < eval;
        } else {
            const int eval4 = entry[-4].static_eval;
            improving = eval4 < eval || eval4 == no_eval;
        }

        // ---- Node pruning (non-PV nodes out of check)
        if (!pv_node) {
            const int rfp = reverse_futility(depth, eval, beta, improving);
            if (rfp != no_prune) return rfp;

            futile = quiet_futile(depth, eval, alpha);

            if (razoring_applies(depth, eval, alpha)) {
                if (quiescence(s, alpha, beta, entry) < alpha) return alpha;
            }

            // Null move: let the opponent move twice; if that still fails
            // high, so will a real move. Needs a piece besides the kings and
            // pawns (zugzwang), and never two null moves in a row.
            if (entry[-1].cont_index != no_continuation && depth > 2) {
                if (eval >= beta && null_move_material(pos)) {
                    const int r = null_move_reduction(depth, eval, beta, improving);
                    entry->cont_index = no_continuation;
                    BoardState null_state;
                    PvLine null_pv;
                    make_null_move(pos, null_state);
                    const int score =
                        -pv_search(s, -beta, -beta + 1, depth - r, null_pv, !cut_node, entry + 1);
                    unmake_null_move(pos);
                    if (search_must_stop()) return alpha;
                    if (score >= beta) return beta;
                }
            }

            if (depth >= PROBCUT_MIN_DEPTH && !is_mate_score(beta)) {
                const int score = probcut(s, beta, depth, eval, improving, cut_node, entry, slot, key,
                                          raw_eval, {tt_hit, tt_score, tt_depth, tt_move});
                if (score != no_prune) return score;
            }
        }
    }

    // ---- Move loop set-up
    const Move accepted = accepted_tt_move(pos, tt_move, false);
    MovePicker picker;
    picker.init(pos, s.history, accepted, entry, false, 0);

    // Internal iterative reduction: a node worth searching that the table
    // knows nothing about is searched one ply shallower.
    if (!in_check && (pv_node || cut_node) && depth > 2 && !accepted) --depth;

    int best_score = -infinite_score;
    Move best_move = 0;
    uint8_t bound = bound_upper;
    int move_count = 0;
    const int new_depth = depth - 1;
    const int lmp_limit = late_move_limit(depth, improving);
    const int full_depth_moves = root ? 2 : 1;
    const bool tt_deep_enough = tt_hit && tt_depth >= depth;

    Move tried_quiets[PICKER_CAPACITY + 1];
    int quiet_count = 0;
    CaptureTried tried_captures[PICKER_CAPACITY + 1];
    int capture_count = 0;
    PvLine child_pv;
    BoardState state;

    // ---- Move loop
    while (const uint32_t picked = picker.next_move()) {
        const Move m = picker_move(picked);
        const int h = picker_score(picked);
        if (!is_legal(pos, m)) continue;
        if (root && root_move_excluded(s, m)) continue;

        const bool in_quiets = picker.stage == STAGE_QUIETS;
        if (!root && in_quiets) {
            // Late-move pruning of quiet moves.
            if (move_count >= lmp_limit && !in_check && !is_mate_score(best_score)) {
                picker.skip_quiets();
                continue;
            }
            if (!is_mated_score(best_score)) {
                if (futile) {
                    picker.skip_quiets();
                    continue;
                }
                if (depth <= HISTORY_PRUNING_MAX_DEPTH && h < -HISTORY_PRUNING_MARGIN * depth) continue;
            }
        }

        const Square from = move_from(m), to = move_to(m);
        const int mover = type_of(pos.board[from]);
        // A Fischer random king may castle onto its own rook: no victim there.
        const Piece victim = is_castling(m) ? Piece(no_piece) : pos.board[to];
        if (root) {
            s.root_move_start = s.nodes.load(std::memory_order_relaxed);
            if (s.report) s.report->root_move(s, m, move_count + 1);
        }
        entry->cont_index = uint16_t(mover * 64 + to);
        child_pv.clear();

        make_move(pos, m, state);
        push_accumulator(s.accumulators, pos, m);

        int score;
        if (depth != 1 && move_count > full_depth_moves) {
            // Late move: a reduced null-window search first, then the full
            // depth, then (at PV nodes) the full window.
            const int r = late_move_reduction(depth, move_count, cut_node, pv_node, improving, tt_deep_enough,
                                              in_quiets, h);
            score = -pv_search(s, -alpha - 1, -alpha, depth - r, child_pv, true, entry + 1);
            if (score > alpha) {
                score = -pv_search(s, -alpha - 1, -alpha, new_depth, child_pv, !cut_node, entry + 1);
                if (score > alpha && pv_node)
                    score = -pv_search(s, -beta, -alpha, new_depth, child_pv, false, entry + 1);
            }
        } else if (move_count > 0 || !pv_node) {
            score = -pv_search(s, -alpha - 1, -alpha, new_depth, child_pv, !cut_node, entry + 1);
            if (pv_node && score > alpha)
                score = -pv_search(s, -beta, -alpha, new_depth, child_pv, false, entry + 1);
        } else {
            score = -pv_search(s, -beta, -alpha, new_depth, child_pv, false, entry + 1);
        }

        pop_accumulator(s.accumulators);
        unmake_move(pos, m);

        if (search_must_stop()) return alpha;
        if (root) s.root_move_nodes[from][to] += s.nodes.load(std::memory_order_relaxed) - s.root_move_start;

        const bool is_ep = move_flag(m) == en_passant;
        if (score > best_score) {
            if (score > alpha) {
                pv.splice(m, child_pv);
                if (score >= beta) {
                    // ---- Fail high: reward the move, penalise those before it.
                    best_score = score;
                    best_move = m;
                    if (victim == no_piece && !is_promotion(m) && !is_ep)
                        update_quiet_histories(s.history, pos, depth, m, entry, tried_quiets, quiet_count);
                    else if (victim != no_piece || is_ep)
                        update_capture_history(s.history, tried_captures, capture_count, pos.side_to_move,
                                               mover, is_ep ? Piece(white_pawn) : victim, to, depth);
                    bound = bound_lower;
                    goto store;
                }
                alpha = score;
                bound = bound_exact;
            }
            best_score = score;
            best_move = m;
        }
        ++move_count;

        if (victim == no_piece && !is_promotion(m) && !is_ep)
            tried_quiets[quiet_count++] = m;
        else
            record_tried_capture(tried_captures, capture_count, mover, victim, to, is_ep);
    }

    // No legal move: mated or stalemated (pruning starts only after a move
    // has been searched, so move_count 0 means none exists).
    if (move_count == 0) return in_check ? ply - mate_score : 0;

store:
    tt_store(slot, key, best_score, ply, raw_eval, best_move, depth, bound);

    // Correction feedback: how far the search result lies from the static
    // evaluation, unless the bound says nothing in that direction.
    if (!in_check && !is_capture(best_move)) {
        const int diff = int16_t(best_score - entry->static_eval);
        if (!((bound == bound_lower && diff < 0) || (bound == bound_upper && diff > 0)))
            update_correction_history(s.history, pos, depth, diff);
    }
    return best_score;
}
