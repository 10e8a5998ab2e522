/*
 * Holds the single shared instance of the search threads' flags, clock start, mutexes and
 * condition variables, initially idle.
 */
#include "search/search_control.h"

std::atomic<bool> stop_flag{false};
std::atomic<bool> stop_request{false};
std::mutex timer_mutex;
std::condition_variable timer_cv;
std::atomic<bool> search_thread_busy{false};
std::atomic<bool> pondering{false};
std::atomic<int64_t> clock_start_time{0};
std::mutex finish_mutex;
std::condition_variable finish_cv;
