/*
 * Runs one job at a time on a fixed set of threads, with the caller as index 0; run returns once
 * all have finished, so the job reference stays valid throughout.
 */
#include "tools/trainer/thread_pool.h"

namespace trainer {

ThreadPool::ThreadPool(int threads) : thread_count(threads) {
    for (int i = 1; i < threads; ++i) workers.emplace_back(&ThreadPool::worker, this, i);
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
    }
    wake.notify_all();
    for (std::thread& t : workers) t.join();
}

void ThreadPool::run(const std::function<void(int)>& job) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = &job;
        // Set with the generation under one lock; with a single thread it is 0 and the wait ends
        // at once.
        running = thread_count - 1;
        ++generation;
    }
    wake.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [this] { return running == 0; });
}

void ThreadPool::worker(int index) {
    // Remembering the last generation keeps a worker from running the same job twice.
    uint64_t seen = 0;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return quitting || generation != seen; });
        if (quitting) return;
        seen = generation;
        const std::function<void(int)>* job = current;
        lock.unlock();
        (*job)(index);
        lock.lock();
        if (--running == 0) done.notify_all();
    }
}

}  // namespace trainer
