// The selective rules of the main search as small pure functions and tables:
// reverse futility, quiet futility, razoring, the null-move reduction,
// ProbCut's margin, the late-move pruning limits and the late-move reduction.
// The margins and table values are the engine's tuning.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "search/score.h"
#include "search/tunables.h"

// The margins and the tables' parameters are tunables (search/tunables.h):
// in the tuning build the tables are variables, rebuilt by set_tunable.
constexpr int RFP_MAX_DEPTH = 10;
constexpr int QUIET_FUTILITY_MAX_DEPTH = 10;
constexpr int RAZOR_MAX_DEPTH = 5;
constexpr int PROBCUT_MIN_DEPTH = 6;
constexpr int HISTORY_PRUNING_MAX_DEPTH = 7;

// Reverse futility: the score to return, or no_prune when the rule does not
// apply (eval far enough above beta at a shallow non-PV node). No margin
// applies to a mate the table has refined the evaluation to.
constexpr int no_prune = INT32_MIN;
TUNABLE_CONSTEXPR int reverse_futility(int depth, int eval, int beta, bool improving) {
    if (depth >= RFP_MAX_DEPTH || is_mating_score(eval)) return no_prune;
    if (eval - RFP_MARGIN * depth < beta - (improving ? RFP_IMPROVING_BONUS : 0)) return no_prune;
    return beta + (eval - beta) / 3;
}

// Quiet futility: the node's quiet moves are hopeless.
TUNABLE_CONSTEXPR bool quiet_futile(int depth, int eval, int alpha) {
    return depth < QUIET_FUTILITY_MAX_DEPTH && eval + QUIET_FUTILITY_MARGIN * depth <= alpha;
}

TUNABLE_CONSTEXPR bool razoring_applies(int depth, int eval, int alpha) {
    return depth <= RAZOR_MAX_DEPTH && eval + RAZOR_MARGIN * depth <= alpha;
}

// Depth reduction of the null-move search.
TUNABLE_CONSTEXPR int null_move_reduction(int depth, int eval, int beta, bool improving) {
    return NMP_BASE + depth / NMP_DEPTH_DIVISOR + std::min((eval - beta) / NMP_EVAL_DIVISOR, 2) +
           (improving ? 1 : 0);
}

TUNABLE_CONSTEXPR int probcut_beta(int beta, bool improving) {
    return beta + PROBCUT_MARGIN - (improving ? PROBCUT_IMPROVING_MARGIN : 0);
}

// Late-move pruning limit by improving and min(depth - 1, 15):
// base + i * i / 2 when not improving, base + i * i when improving.
constexpr auto make_late_move_limits(int base) {
    std::array<std::array<int, 16>, 2> t{};
    for (int i = 0; i < 16; ++i) {
        t[0][i] = base + i * i / 2;
        t[1][i] = base + i * i;
    }
    return t;
}

TUNABLE_CONSTEXPR auto LATE_MOVE_LIMITS = make_late_move_limits(LMP_BASE);

TUNABLE_CONSTEXPR int late_move_limit(int depth, bool improving) {
    return LATE_MOVE_LIMITS[improving][std::min(depth - 1, 15)];
}

// ---- The late-move reduction table, R[d][m] = floor(b + ln d * ln m / q),
// b = LMR_BASE / 100 and q = LMR_DIVISOR / 100 (0.5 and 3.55), computed at
// build time. The logarithm is a constexpr series: ln x =
// k ln 2 + 2 atanh((y - 1) / (y + 1)) with x = 2^k y, y in [1, 2).
namespace lmr_detail {

constexpr double LN2 = 0.693147180559945309417232121458176568;

constexpr double log_of(int x) {
    int k = 0;
    double y = x;
    while (y >= 2.0) {
        y /= 2.0;
        ++k;
    }
    double z = (y - 1.0) / (y + 1.0), z2 = z * z, term = z, sum = 0.0;
    for (int n = 1; n < 80; n += 2) {
        sum += term / n;
        term *= z2;
    }
    return k * LN2 + 2.0 * sum;
}

}  // namespace lmr_detail

constexpr int LMR_MAX_DEPTH = 128;
constexpr int LMR_MAX_MOVES = 64;

constexpr auto make_lmr_table(int base_hundredths, int divisor_hundredths) {
    // Each logarithm once: evaluating the series for every cell exceeds
    // clang's default budget for constant evaluation.
    static_assert(LMR_MAX_MOVES <= LMR_MAX_DEPTH);
    std::array<double, LMR_MAX_DEPTH> log{};
    for (int i = 1; i < LMR_MAX_DEPTH; ++i) log[i] = lmr_detail::log_of(i);
    // Hundredths over 100.0: exact for 0.5 and 3.5, so the reference table
    // below is the one of the literal formula.
    const double base = base_hundredths / 100.0, divisor = divisor_hundredths / 100.0;
    std::array<std::array<uint8_t, LMR_MAX_MOVES>, LMR_MAX_DEPTH> t{};
    for (int d = 1; d < LMR_MAX_DEPTH; ++d)
        for (int m = 1; m < LMR_MAX_MOVES; ++m) {
            double v = base + log[d] * log[m] / divisor;
            t[d][m] = uint8_t(int(v));  // v >= 0: truncation is floor
        }
    return t;
}

TUNABLE_CONSTEXPR auto LMR_TABLE = make_lmr_table(LMR_BASE, LMR_DIVISOR);

// The table of 0.5 + ln d * ln m / 3.5, cell by cell as the formula gives it.
namespace lmr_detail {
constexpr auto REFERENCE_TABLE = make_lmr_table(50, 350);
static_assert(REFERENCE_TABLE[2][12] == 0 && REFERENCE_TABLE[2][13] == 1 && REFERENCE_TABLE[3][5] == 1);
static_assert(REFERENCE_TABLE[4][44] == 1 && REFERENCE_TABLE[4][45] == 2 && REFERENCE_TABLE[10][10] == 2);
static_assert(REFERENCE_TABLE[20][30] == 3 && REFERENCE_TABLE[64][63] == 5 && REFERENCE_TABLE[127][2] == 1);
static_assert(REFERENCE_TABLE[127][3] == 2 && REFERENCE_TABLE[127][63] == 6);
}  // namespace lmr_detail

// The late-move reduction of a move, clamped to 1..depth - 1. `history` is the
// picker score h; it counts only for a quiet move (in_quiets).
TUNABLE_CONSTEXPR int late_move_reduction(int depth, int move_count, bool cut_node, bool pv_node,
                                          bool improving, bool tt_deep_enough, bool in_quiets, int history) {
    int r = LMR_TABLE[std::min(depth, LMR_MAX_DEPTH - 1)][std::min(move_count, LMR_MAX_MOVES - 1)] + 1;
    r += cut_node;
    r += !pv_node;
    r += !improving;
    r -= tt_deep_enough;
    if (in_quiets) r -= std::clamp(history / 4096, -3, 3);
    r = std::max(r, 1);
    return std::min(r, depth - 1);
}
