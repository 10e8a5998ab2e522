#include "search/search_threads.h"

#include <algorithm>

#include "core/position.h"
#include "nnue/accumulator.h"
#include "search/iterative_deepening.h"
#include "search/search_control.h"
#include "search/search_report.h"
#include "search/tt.h"

SearchThreads::SearchThreads() { add_worker(); }

SearchThreads::~SearchThreads() { shut_down(); }

void SearchThreads::add_worker() {
    auto worker = std::make_unique<Worker>();
    worker->state = make_search_state();
    Worker& w = *worker;
    w.thread = std::thread([&w] { worker_loop(w); });
    workers_.push_back(std::move(worker));
}

void SearchThreads::worker_loop(Worker& worker) {
    std::unique_lock lock(worker.mutex);
    for (;;) {
        worker.wake.wait(lock, [&] { return worker.quit || bool(worker.job); });
        if (worker.quit) return;
        std::function<void()> job = std::move(worker.job);
        worker.job = nullptr;
        lock.unlock();
        job();
        lock.lock();
        worker.busy = false;
        worker.wake.notify_all();
    }
}

void SearchThreads::give_job(Worker& worker, std::function<void()> job) {
    {
        std::lock_guard lock(worker.mutex);
        worker.job = std::move(job);
        worker.busy = true;
    }
    worker.wake.notify_all();
}

void SearchThreads::wait_idle(Worker& worker) {
    std::unique_lock lock(worker.mutex);
    worker.wake.wait(lock, [&] { return !worker.busy; });
}

void SearchThreads::set_count(int count) {
    if (count < 1 || count > MAX_SEARCH_THREADS || workers_.empty()) return;
    // A thread told to quit drops a job it has not started.
    wait_until_idle();
    while (int(workers_.size()) > count) {
        Worker& last = *workers_.back();
        {
            std::lock_guard lock(last.mutex);
            last.quit = true;
        }
        last.wake.notify_all();
        last.thread.join();
        workers_.pop_back();
    }
    while (int(workers_.size()) < count) add_worker();
}

void SearchThreads::run_main(std::function<void()> job) { give_job(*workers_[0], std::move(job)); }

void SearchThreads::start_new_game() {
    wait_until_idle();
    tt_reset_generation();
    // Each thread zeroes memory of its own slice: the table is cleared by
    // as many threads as search it, and each state's histories by the
    // thread that uses them.
    const uint32_t parts = uint32_t(workers_.size());
    for (uint32_t i = 0; i < parts; ++i) {
        SearchState& state = *workers_[i]->state;
        give_job(*workers_[i], [&state, i, parts] {
            tt_clear_slice(i, parts);
            clear_history_tables(state.history);
        });
    }
}

void SearchThreads::wait_until_idle() {
    for (auto& worker : workers_) wait_idle(*worker);
}

void SearchThreads::start_helpers(int depth_limit) {
    const SearchState& main = *workers_[0]->state;
    for (size_t i = 1; i < workers_.size(); ++i) {
        SearchState& helper = *workers_[i]->state;
        // Copied here, before the main thread searches: the main state's
        // records do not change while the copy is made.
        copy_game(main.position, main.game_history, helper.position, helper.game_history);
        // Every thread searches the same root moves.
        helper.search_move_count = main.search_move_count;
        std::copy(main.search_moves, main.search_moves + main.search_move_count, helper.search_moves);
        // Counted from zero before the helper runs, so that the group's
        // total never includes the last search's nodes.
        helper.nodes.store(0, std::memory_order_relaxed);
        // Every thread watches the group's node budget, so that it holds
        // even while the main thread waits for a processor.
        helper.node_limit = main.node_limit;
        helper.group = main.group;
        give_job(*workers_[i], [&helper, depth_limit] {
            reset_accumulators(helper.accumulators, helper.position);
            iterative_deepening(helper, depth_limit);
        });
    }
}

void SearchThreads::wait_for_helpers() {
    for (size_t i = 1; i < workers_.size(); ++i) wait_idle(*workers_[i]);
}

uint64_t SearchThreads::nodes() const {
    uint64_t total = 0;
    for (const auto& worker : workers_) total += worker->state->nodes.load(std::memory_order_relaxed);
    return total;
}

void SearchThreads::shut_down() {
    for (auto& worker : workers_) {
        {
            std::lock_guard lock(worker->mutex);
            worker->quit = true;
        }
        worker->wake.notify_all();
    }
    for (auto& worker : workers_)
        if (worker->thread.joinable()) worker->thread.join();
    workers_.clear();
}

SearchThreads& search_threads() {
    // Never destroyed: the program ends its threads itself (shut_down) once
    // the command loop is done, and no thread may outlive a destructor run
    // at exit.
    static SearchThreads* const threads = new SearchThreads();
    return *threads;
}

void arm_node_checkpoint(SearchState& state) {
    uint64_t at = NO_NODE_CHECKPOINT;
    // A state of a group compares the budget with the group's nodes from its
    // own share on; alone, at the budget itself.
    if (state.node_limit != 0) at = state.node_limit / uint64_t(state.group ? state.group->count() : 1);
    if (state.report) at = std::min(at, REPORT_CHECK_NODES);
    state.node_check_at = at;
}

void node_checkpoint(SearchState& state) {
    const uint64_t own = state.nodes.load(std::memory_order_relaxed);
    uint64_t next = NO_NODE_CHECKPOINT;
    if (state.node_limit != 0) {
        const uint64_t total = state.group ? state.group->nodes() : own;
        if (total >= state.node_limit) {
            stop_flag.store(true, std::memory_order_relaxed);
            return;
        }
        // Each thread counts about its share of the group's nodes: look again
        // once that share of what is left has been searched.
        const uint64_t threads = state.group ? uint64_t(state.group->count()) : 1;
        next = own + std::max<uint64_t>(1, (state.node_limit - total) / threads);
    }
    if (state.report) {
        state.report->checkpoint(state);
        next = std::min(next, own + REPORT_CHECK_NODES);
    }
    state.node_check_at = next;
}
