// The two threads behind a "go": the search thread (time budget, iterative
// deepening, "info" and "bestmove" output) and the timer thread that ends the
// search when the budget has run out or a stop is requested.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/types.h"

// Written by the search thread; keep their last values after a search.
extern int32_t iteration_depth;
extern int64_t search_start_time;  // steady clock, nanoseconds

// Raised by whoever wants the current search to end ("stop", "quit", the
// search's own end, the timer itself), always while holding timer_mutex, so
// that a request made before the timer starts to wait is not lost. Lowered
// only by the thread that starts a search, before the search thread exists.
extern std::atomic<bool> stop_request;

struct SearchLimits {
    int32_t budget_ms;
    int32_t depth_limit;
};

constexpr int32_t UNLIMITED_BUDGET_MS = 6'000'000;
constexpr int32_t MAX_SEARCH_DEPTH = 127;

// The time budget and depth limit of a "go" for the given side to move.
// Pure: no globals are read.
SearchLimits compute_search_limits(int32_t depth, int32_t movetime, int32_t wtime, int32_t btime,
                                   int32_t winc, int32_t binc, int32_t movestogo, Color side);

// " cp 35", " mate 3", " mate -2": the score field of an "info" line.
std::string score_text(int score);

// Sets stop_request under timer_mutex and wakes the timer.
void request_stop();

void search_thread_main(int32_t depth, int32_t movetime, int32_t wtime, int32_t btime, int32_t winc,
                        int32_t binc, int32_t movestogo);
void timer_thread_main(int32_t milliseconds);
