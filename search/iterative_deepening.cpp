#include "search/iterative_deepening.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>

#include "core/movegen.h"
#include "core/position.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/tt.h"
#include "uci/position_command.h"

int32_t iteration_depth = 0;
int64_t search_start_time = 0;
std::atomic<bool> stop_request{false};

namespace {

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ceil(n / 2) for any sign of n.
int ceil_half(int n) { return n >= 0 ? (n + 1) / 2 : n / 2; }

// A floating-point value rounded to an integer the way printf's "%.0f" does
// (ties to even: 2.5 ms prints 2, 3.5 ms prints 4).
std::string rounded(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

void print_info_line(int score, const PvLine& pv) {
    const int64_t elapsed_us = (now_ns() - search_start_time) / 1000;
    // An iteration finished within the first microsecond has no measurable
    // speed; 0 is printed rather than inf.
    const double nps = elapsed_us > 0 ? double(node_count) / double(elapsed_us) * 1e6 : 0.0;

    std::string line = "info depth " + std::to_string(iteration_depth) + " seldepth " +
                       std::to_string(sel_depth) + " score" + score_text(score) + " nodes " +
                       std::to_string(node_count) + " nps " + rounded(nps) + " hashfull " +
                       std::to_string(tt_hashfull()) + " time " + rounded(double(elapsed_us) / 1000.0) +
                       " pv ";
    for (int i = 0; i < pv.length; ++i) line += move_to_text(pv.moves[i]) + ' ';
    // Built first and written in one piece: the search thread never touches
    // the stream's format state, which the command loop's thread owns.
    std::cout << line << std::endl;
}

}  // namespace

namespace {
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

std::string score_text(int score) {
    if (score < -mate_bound) return " mate " + std::to_string(-ceil_half(score + mate_score));
    if (score > mate_bound) return " mate " + std::to_string(ceil_half(mate_score - score));
    return " cp " + std::to_string(score);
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
    timer_cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return stop_request.load(); });
    stop_request.store(true);
    search_running.store(false);
    stop_flag.store(true);
}

void search_thread_main(int32_t depth, int32_t movetime, int32_t wtime, int32_t btime, int32_t winc,
                        int32_t binc, int32_t movestogo) {
    const SearchLimits limits =
        compute_search_limits(depth, movetime, wtime, btime, winc, binc, movestogo, position.side_to_move);

    bool started_timer = false;
    if (!search_running.load()) {
        stop_flag.store(false);
        search_running.store(true);
        search_start_time = now_ns();
        timer_thread = std::thread(timer_thread_main, limits.budget_ms);
        started_timer = true;
    }

    node_count = 0;
    Move best_move = 0;
    PvLine root_pv;
    SearchStackEntry stack[SEARCH_STACK_SIZE];
    init_search_stack(stack);
    iteration_depth = 1;

    // Every iteration searches the full window: an interrupted iteration is
    // thrown away, a completed one is reported and its first move kept.
    while (!stop_requested()) {
        sel_depth = 0;
        const int score =
            pv_search(-infinite_score, infinite_score, iteration_depth, root_pv, false, &stack[ROOT_ENTRY]);
        if (stop_requested()) break;
        print_info_line(score, root_pv);
        if (root_pv.length > 0) best_move = root_pv.moves[0];
        if (++iteration_depth > limits.depth_limit) break;
    }

    // Ends the timer's wait when the depth limit came first.
    request_stop();
    if (started_timer) timer_thread.join();

    if (best_move == 0) {
        // Stopped before the first iteration completed: any legal move beats
        // none; without one (mate, stalemate) the null move is reported.
        MoveList legal;
        generate_legal(legal);
        if (legal.count() > 0) best_move = legal.moves[0];
    }
    std::cout << "bestmove " + move_to_text(best_move) << std::endl;
}
