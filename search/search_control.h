// Search control: every flag that coordinates the three threads of a "go"
// (the command loop on the main thread, the search thread, the timer
// thread), each with who writes it and who reads it, and the counters and
// budget of the search that runs. The protocol: handle_go
// (uci/go_command.cpp) clears stop_request, raises search_thread_busy and
// starts the search thread; that thread clears stop_flag and starts the
// timer (start_timer), searches, requests a stop and joins the timer
// (stop_timer), prints "bestmove" and lowers search_thread_busy as its last
// action.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The running search must unwind now. Cleared by start_timer (search thread,
// before its timer exists) and by search_fixed_depth (tools and tests, which
// search on their own thread). Set by the timer thread; with a node limit by
// the search itself; and, on the thread that searches, by an after-iteration
// callback that ends a search early: a fixed-depth one (datagen's
// search_move), or a timed "go" whose time manager wants no further
// iteration (search_thread_main).
// Read by the search at every node and after every move through
// search_must_stop(). Relaxed: a plain byte load.
extern std::atomic<bool> stop_flag;
inline bool search_must_stop() { return stop_flag.load(std::memory_order_relaxed); }

// Somebody wants the current "go" to end: "stop", "quit", the search
// thread at its end, or the timer itself when it fires. Written only while
// holding timer_mutex, so that a request made before the timer starts to
// wait is not lost: set by request_stop and the timer thread, cleared by
// handle_go before the search thread exists. Read by the timer's wait and
// by search_is_running (command loop).
extern std::atomic<bool> stop_request;
// The timer thread waits on timer_cv holding timer_mutex; request_stop
// notifies it.
extern std::mutex timer_mutex;
extern std::condition_variable timer_cv;

// A search thread exists that has not finished its output. Written only
// while holding finish_mutex: raised by handle_go before it starts the
// thread, lowered by the search thread as its very last action (after
// "bestmove" and the timer's join). Read by the command loop
// (search_is_running, wait_for_finishing_search), which waits for the
// lowering on finish_cv.
extern std::atomic<bool> search_thread_busy;

// The running "go" ponders: it searches without a clock until "ponderhit"
// (which lowers this, and from then on the limits of its clock hold) or
// "stop". Written only while holding timer_mutex: raised or lowered by
// handle_go before the search thread exists, lowered by ponderhit, which
// notifies timer_cv. Read by the timer's wait, by the search thread's time
// decisions and by its wait for the end of a finished ponder search.
extern std::atomic<bool> pondering;
// When the time manager's clock began (steady clock, nanoseconds): the
// start of the search, or the "ponderhit" of a ponder search. Written by
// start_timer and by ponderhit, read by the search thread.
extern std::atomic<int64_t> clock_start_time;
extern std::mutex finish_mutex;
extern std::condition_variable finish_cv;
