#include "search/time_manager.h"

#include <algorithm>
#include <limits>

namespace {

// Half of what is left, at least 1 ms: the guard of a search that moves at
// once, whose single iteration ends long before.
SearchLimits move_at_once(int64_t time_ms) {
    const int64_t guard = std::clamp<int64_t>(time_ms / 2, 1, std::numeric_limits<int32_t>::max());
    return {0, int32_t(guard), 1};
}

}  // namespace

SearchLimits clock_limits(const Clock& clock, int64_t move_overhead_ms, int legal_moves) {
    // Every sum below stays far inside 64 bits: the inputs are 32-bit
    // values (or the overhead option's range), the horizon is 50.
    const int64_t time = clock.time_ms;
    const int64_t overhead = std::max<int64_t>(0, move_overhead_ms);
    const int64_t usable = time - overhead;
    if (usable <= 0) return move_at_once(time);

    const int64_t horizon =
        clock.moves_to_go > 0 ? std::min<int64_t>(clock.moves_to_go, PLANNING_HORIZON) : PLANNING_HORIZON;
    const int64_t increment = std::max<int64_t>(0, clock.increment_ms);
    // The time for the planned moves: the clock now and the increments
    // earned after all but the last of them, less what each of them loses
    // outside the search.
    const int64_t pool = time + increment * (horizon - 1) - overhead * horizon;
    const int64_t share = pool / horizon;
    int64_t soft = std::max(share, usable * MIN_SOFT_PERMILLE / 1000);
    soft = std::min(soft, usable * MAX_SOFT_PERMILLE / 1000);
    // What this move may take from the pool while the other planned moves
    // keep their part of their share (never less than the soft limit).
    const int64_t others_keep = std::max<int64_t>(0, share) * (horizon - 1) * OTHERS_KEEP_PERCENT / 100;
    int64_t hard = std::min(
        {soft * HARD_PER_SOFT, usable * MAX_HARD_PERMILLE / 1000, std::max(soft, pool - others_keep)});
    if (legal_moves == 1) {
        soft = std::min(soft / ONE_LEGAL_MOVE_DIVISOR, ONE_LEGAL_MOVE_MAX_SOFT_MS);
        hard = std::min(hard / ONE_LEGAL_MOVE_DIVISOR, soft * HARD_PER_SOFT);
    }
    // Less than a millisecond to spend: as good as nothing.
    if (hard < 1) return move_at_once(time);
    // The hard limit is at most half of a 32-bit clock, and the soft limit
    // at most the hard one.
    return {int32_t(soft), int32_t(hard), MAX_SEARCH_DEPTH};
}

bool mate_is_proven(int score, int depth) {
    if (!is_mate_score(score)) return false;
    const int plies = mate_score - (score > 0 ? score : -score);
    return depth >= 2 * plies + MATE_PROOF_MARGIN;
}

int64_t scaled_soft_ms(const IterationOutcome& outcome) {
    constexpr int STABILITY_ROWS = int(sizeof STABILITY_PERCENT / sizeof STABILITY_PERCENT[0]);
    const int stability = STABILITY_PERCENT[std::clamp(outcome.stable_iterations, 0, STABILITY_ROWS - 1)];
    const int spread = 1000 - std::clamp(outcome.best_move_permille, 0, 1000);
    const int node_share = NODE_SHARE_BASE_PERCENT + spread * NODE_SHARE_SPREAD_PERCENT / 1000;
    const int score_drop = 100 + std::clamp(outcome.score_drop, 0, SCORE_DROP_CAP) * 3 / 4;
    return int64_t(std::max(0, outcome.soft_ms)) * stability * node_share * score_drop / 1'000'000;
}

bool start_another_iteration(const IterationOutcome& outcome) {
    return outcome.elapsed_ms * 100 < scaled_soft_ms(outcome) * NEXT_ITERATION_PERCENT &&
           outcome.elapsed_ms * 100 < int64_t(outcome.hard_ms) * NEXT_ITERATION_HARD_PERCENT;
}

IterationOutcome IterationTrend::weigh(const SearchResult& iteration, int64_t elapsed_ms,
                                       const SearchLimits& limits) {
    // Iterations start at depth 1: the first has nothing to compare with.
    const bool first = iteration.depth == 1;
    stable_iterations = !first && iteration.best_move == best_move ? stable_iterations + 1 : 0;
    IterationOutcome outcome;
    outcome.elapsed_ms = elapsed_ms;
    outcome.soft_ms = limits.soft_ms;
    outcome.hard_ms = limits.hard_ms;
    outcome.stable_iterations = stable_iterations;
    outcome.score_drop = first ? 0 : score - iteration.score;
    outcome.best_move_permille =
        int(iteration.best_move_nodes * 1000 / std::max<uint64_t>(1, iteration.nodes));
    best_move = iteration.best_move;
    score = iteration.score;
    return outcome;
}
