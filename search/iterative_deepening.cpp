#include "search/iterative_deepening.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "core/clock.h"
#include "search/score.h"
#include "search/search_control.h"
#include "search/search_stack.h"
#include "search/search_state.h"
#include "search/search_threads.h"

int64_t search_start_time = 0;

namespace {

// Started by start_timer and joined by stop_timer, both on the search thread.
std::thread timer_thread;

constexpr int64_t MOVE_OVERHEAD_MS = 30;

}  // namespace

SearchLimits compute_search_limits(int32_t depth, int32_t movetime, int32_t wtime, int32_t btime,
                                   int32_t winc, int32_t binc, int32_t movestogo, Color side) {
    if (movetime >= 1) return {movetime, MAX_SEARCH_DEPTH};
    if (depth >= 1 && depth <= MAX_SEARCH_DEPTH - 1) return {UNLIMITED_BUDGET_MS, depth};
    if (wtime > 0 || btime > 0) {
        const int64_t time = side == white ? wtime : btime;
        const int64_t inc = side == white ? winc : binc;
        int64_t budget = std::max<int64_t>(100, inc + time / (movestogo > 0 ? movestogo : 30));
        if (time != 0) {
            // The floor of 100 ms and a large increment can both plan past
            // the own clock, and a floor that is spent move after move drains
            // a short clock faster than the increment refills it. Never plan
            // more than a quarter of what is left after a reserve for
            // starting the threads, the scheduler of a busy machine and the
            // GUI's own latency (30 ms, or half the clock when less than
            // 60 ms is left).
            const int64_t reserve = std::clamp<int64_t>(time / 2, 0, MOVE_OVERHEAD_MS);
            budget = std::min(budget, std::max<int64_t>(1, (time - reserve) / 4));
        }
        budget = std::min<int64_t>(budget, std::numeric_limits<int32_t>::max());
        return {int32_t(budget), MAX_SEARCH_DEPTH};
    }
    return {UNLIMITED_BUDGET_MS, MAX_SEARCH_DEPTH};
}

void AspirationWindow::centre(int previous_score, int depth) {
    if (depth < ASPIRATION_MIN_DEPTH) {
        alpha = -infinite_score;
        beta = infinite_score;
        return;
    }
    alpha = std::max(previous_score - delta, -infinite_score);
    beta = std::min(previous_score + delta, infinite_score);
}

bool AspirationWindow::accept(int score) {
    // A bound at the infinite score cannot be failed: no score reaches it.
    if (score <= alpha && alpha > -infinite_score) {
        beta = (alpha + beta) / 2;
        alpha = std::max(score - delta, -infinite_score);
    } else if (score >= beta && beta < infinite_score) {
        beta = std::min(score + delta, infinite_score);
    } else {
        return true;
    }
    delta += delta / 2;
    return false;
}

SearchResult iterative_deepening(SearchState& state, int32_t depth_limit,
                                 const AfterIteration& after_iteration) {
    depth_limit = std::min(depth_limit, MAX_SEARCH_DEPTH);
    SearchResult result;
    PvLine& root_pv = state.root_pv;
    root_pv.clear();
    init_search_stack(state.stack);
    state.nodes = 0;
    // A main state compares its budget with the group's nodes from its own
    // share on (check_node_budget); alone, at the budget itself.
    state.node_check_at = state.node_limit / uint64_t(state.group ? state.group->count() : 1);

    // An interrupted iteration is thrown away, a completed one is reported
    // and its first move kept. A root search that fails outside its window
    // leaves the line of the last completed iteration in place (fail low) or
    // starts it with the move that failed high; either way the root is
    // searched again before anything is reported.
    AspirationWindow window;
    for (int iteration_depth = 1; iteration_depth <= depth_limit && !search_must_stop(); ++iteration_depth) {
        state.sel_depth = 0;
        window.centre(result.score, iteration_depth);
        int score;
        int root_searches = 0;
        do {
            score = pv_search(state, window.alpha, window.beta, iteration_depth, root_pv, false,
                              &state.stack[ROOT_ENTRY]);
            ++root_searches;
        } while (!search_must_stop() && !window.accept(score));
        if (search_must_stop()) break;
        result.score = score;
        result.root_searches = root_searches;
        result.pv = root_pv;
        if (root_pv.length > 0) result.best_move = root_pv.moves[0];
        result.depth = iteration_depth;
        result.nodes = state.nodes;
        if (after_iteration) after_iteration(result);
    }
    result.nodes = state.nodes;
    return result;
}

SearchResult search_fixed_depth(SearchState& state, int depth, const AfterIteration& after_iteration) {
    stop_flag.store(false, std::memory_order_relaxed);
    return iterative_deepening(state, depth, after_iteration);
}

void start_timer(int32_t budget_ms) {
    stop_flag.store(false);
    search_start_time = now_ns();
    timer_thread = std::thread(timer_thread_main, budget_ms);
}

void stop_timer() {
    request_stop();
    join_timer();
}

void join_timer() {
    if (timer_thread.joinable()) timer_thread.join();
}

void request_stop() {
    {
        std::lock_guard lock(timer_mutex);
        stop_request.store(true);
    }
    timer_cv.notify_all();
}

void timer_thread_main(int32_t milliseconds) {
    std::unique_lock lock(timer_mutex);
    // The predicate catches a request made before this thread began to wait.
    const auto requested = [] { return stop_request.load(); };
    if (milliseconds == UNTIL_STOPPED)
        timer_cv.wait(lock, requested);
    else
        timer_cv.wait_for(lock, std::chrono::milliseconds(milliseconds), requested);
    stop_request.store(true);
    stop_flag.store(true);
}
