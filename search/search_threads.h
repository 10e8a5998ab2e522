// The engine's search threads: the main search thread, which runs each "go"
// (its iterations, its "info" lines and its "bestmove"), and Threads - 1
// helper threads, which search the same root at the same time and share
// only the transposition table with it (Lazy SMP). Each thread owns one
// search state. The threads are started once and wait between searches;
// their number changes only between searches.
//
// Who calls what: the command loop calls set_count, run_main,
// start_new_game, wait_until_idle and the state accessors, and only while
// no search runs (run_main starts one) and no new game is being cleared
// (wait_until_idle first); the main
// search thread calls start_helpers and wait_for_helpers from inside the
// job that run_main gave it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "search/search_state.h"

constexpr int MAX_SEARCH_THREADS = 256;

class SearchThreads {
public:
    SearchThreads();
    ~SearchThreads();
    SearchThreads(const SearchThreads&) = delete;
    SearchThreads& operator=(const SearchThreads&) = delete;

    // Between searches: `count` threads in all (1..MAX_SEARCH_THREADS; any
    // other value changes nothing). The main thread and its state stay; new
    // helpers start with fresh histories.
    void set_count(int count);
    int count() const { return int(workers_.size()); }

    // State 0 is the main search thread's: the engine's position.
    SearchState& state(int index) { return *workers_[size_t(index)]->state; }

    // Runs `job` on the main search thread and returns at once. The previous
    // job must have ended.
    void run_main(std::function<void()> job);

    // Between searches: starts a new game on every thread at once, each
    // zeroing its slice of the transposition table and its own histories,
    // and returns; wait_until_idle() returns once all of it is done. Until
    // then nobody may touch the table or a state's histories.
    void start_new_game();
    // Returns once no thread has a job pending or running (a search's, a new
    // game's).
    void wait_until_idle();

    // Main search thread: every helper copies the main state's game and its
    // search moves, rebuilds its accumulators and searches it with iterative
    // deepening up to `depth_limit`, until stop_flag is raised. The caller has cleared
    // stop_flag before.
    void start_helpers(int depth_limit);
    // Main search thread: returns once every helper has ended its search
    // (stop_flag must have been raised, or they have reached the depth
    // limit); from then on no helper touches the table or its state.
    void wait_for_helpers();

    // The nodes of the current (or last) search over every thread.
    uint64_t nodes() const;

    // Joins every thread (at the end of the program); afterwards count() is 0.
    void shut_down();

private:
    struct Worker {
        std::unique_ptr<SearchState> state;
        std::mutex mutex;
        std::condition_variable wake;
        std::function<void()> job;  // the pending job; empty when idle
        bool busy = false;  // a job is pending or running
        bool quit = false;
        std::thread thread;  // last: starts once the rest is in place
    };

    static void worker_loop(Worker& worker);
    static void give_job(Worker& worker, std::function<void()> job);
    static void wait_idle(Worker& worker);
    void add_worker();

    std::vector<std::unique_ptr<Worker>> workers_;
};

// The engine's threads, one main search thread until "setoption name
// Threads" says otherwise.
SearchThreads& search_threads();
