// The per-ply search stack record and the search-control globals shared by
// the command loop, the search thread and the timer thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct SearchStackEntry {
    uint16_t cont_index;  // moved piece type * 64 + to; 0xFFFF: null move / unused
    int16_t static_eval;
    uint8_t ply;
};

constexpr int SEARCH_STACK_SIZE = 140;
constexpr int MAX_PLY = 128;

// Polled by the search at every node and after every move; set by the timer
// thread. Relaxed atomics: the hot path costs a plain byte load.
extern std::atomic<bool> stop_flag;
extern std::atomic<bool> search_running;
extern std::condition_variable timer_cv;
extern std::mutex timer_mutex;
extern std::thread search_thread;
extern std::thread timer_thread;

// Written and read by the search thread only.
extern uint32_t node_count;
extern int32_t sel_depth;

inline bool stop_requested() { return stop_flag.load(std::memory_order_relaxed); }
