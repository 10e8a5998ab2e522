#include "search/iterative_deepening.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/movegen.h"
#include "search/score.h"
#include "search/search_control.h"
#include "search/search_report.h"
#include "search/search_stack.h"
#include "search/search_state.h"
#include "search/search_threads.h"

int64_t search_start_time = 0;

namespace {

// Started by start_timer and joined by stop_timer, both on the search thread.
std::thread timer_thread;

}  // namespace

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
    std::memset(state.root_move_nodes, 0, sizeof state.root_move_nodes);
    arm_node_checkpoint(state);

    // MultiPV: as many lines as asked for, at most as many as the root
    // has moves to search.
    MoveList legal;
    generate_legal(state.position, legal);
    const int root_moves = state.search_move_count != 0 ? state.search_move_count : legal.count();
    const int line_count = std::max(1, std::min(state.multipv, root_moves));
    state.ranked_lines.assign(size_t(line_count), RankedLine{});
    state.ranked_move_count = 0;

    // An interrupted iteration is thrown away, a completed one is reported
    // and its first move kept. A root search that fails outside its window
    // leaves the line of the last completed iteration in place (fail low) or
    // starts it with the move that failed high; either way the root is
    // searched again before anything is reported. With several lines, each
    // has its own window about its own last score, and the root search of
    // each leaves out the moves ranked before it in this iteration.
    std::vector<AspirationWindow> windows(static_cast<size_t>(line_count));
    // The lines of the iteration under way, swapped in once it completes.
    std::vector<RankedLine> next_lines(static_cast<size_t>(line_count));
    for (int iteration_depth = 1; iteration_depth <= depth_limit && !search_must_stop(); ++iteration_depth) {
        state.ranked_move_count = 0;
        state.root_depth = iteration_depth;
        int first_root_searches = 0;
        for (int line = 0; line < line_count && !search_must_stop(); ++line) {
            const RankedLine& previous = state.ranked_lines[size_t(line)];
            RankedLine& ranked = next_lines[size_t(line)];
            AspirationWindow& window = windows[size_t(line)];
            if (line_count > 1) root_pv = previous.pv;
            state.sel_depth = 0;
            window.centre(previous.score, iteration_depth);
            int score;
            int root_searches = 0;
            for (;;) {
                score = pv_search(state, window.alpha, window.beta, iteration_depth, root_pv, false,
                                  &state.stack[ROOT_ENTRY]);
                ++root_searches;
                if (search_must_stop()) break;
                // Taken before accept widens the window: no score lies at or
                // below an alpha of minus infinity, so a failure with the
                // score above alpha is a fail high.
                const bool above_alpha = score > window.alpha;
                if (window.accept(score)) break;
                if (state.report) state.report->root_bound(state, line, score, above_alpha);
            }
            if (search_must_stop()) break;
            if (line == 0) first_root_searches = root_searches;
            ranked.score = score;
            ranked.sel_depth = state.sel_depth;
            ranked.pv = root_pv;
            if (root_pv.length > 0) state.ranked_moves[state.ranked_move_count++] = root_pv.moves[0];
        }
        if (search_must_stop()) break;
        // A later line can score above an earlier one (the search of each
        // sees a different table); the ranking is by score, ties in the
        // order searched.
        if (line_count > 1)
            std::stable_sort(next_lines.begin(), next_lines.end(),
                             [](const RankedLine& a, const RankedLine& b) { return a.score > b.score; });
        state.ranked_lines.swap(next_lines);
        state.ranked_move_count = 0;
        const RankedLine& best = state.ranked_lines[0];
        result.score = best.score;
        result.root_searches = first_root_searches;
        result.pv = best.pv;
        if (best.pv.length > 0) result.best_move = best.pv.moves[0];
        result.best_move_nodes =
            state.root_move_nodes[move_from(result.best_move)][move_to(result.best_move)];
        result.depth = iteration_depth;
        result.nodes = state.nodes;
        if (after_iteration) after_iteration(result);
    }
    state.ranked_move_count = 0;
    result.nodes = state.nodes;
    return result;
}

SearchResult search_fixed_depth(SearchState& state, int depth, const AfterIteration& after_iteration) {
    stop_flag.store(false, std::memory_order_relaxed);
    return iterative_deepening(state, depth, after_iteration);
}

void start_timer(int32_t hard_ms) {
    stop_flag.store(false);
    search_start_time = now_ns();
    // A ponder search's clock starts again at its "ponderhit" (one that came
    // before this line starts it here, a moment later).
    clock_start_time.store(search_start_time);
    timer_thread = std::thread(timer_thread_main, hard_ms);
}

void stop_timer() {
    request_stop();
    join_timer();
}

void wait_for_ponderhit() {
    std::unique_lock lock(timer_mutex);
    timer_cv.wait(lock, [] { return stop_request.load() || !pondering.load(); });
}

void ponder_hit() {
    {
        std::lock_guard lock(timer_mutex);
        if (!pondering.load()) return;
        clock_start_time.store(now_ns());
        pondering.store(false);
    }
    timer_cv.notify_all();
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
    // A ponder search has no time limit until its "ponderhit"; the hard
    // limit counts from then.
    timer_cv.wait(lock, [] { return stop_request.load() || !pondering.load(); });
    // The predicate catches a request made before this thread began to wait.
    const auto requested = [] { return stop_request.load(); };
    if (milliseconds == UNTIL_STOPPED)
        timer_cv.wait(lock, requested);
    else
        timer_cv.wait_for(lock, std::chrono::milliseconds(milliseconds), requested);
    stop_request.store(true);
    stop_flag.store(true);
}
