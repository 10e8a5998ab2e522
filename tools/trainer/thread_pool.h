// The trainer's threads: a fixed set of workers that each run the same job
// with their own index, and the caller as thread 0.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace trainer {

// Runs a job on a fixed set of threads (the caller is thread 0).
class ThreadPool {
public:
    explicit ThreadPool(int threads);
    ~ThreadPool();
    int size() const { return thread_count; }
    void run(const std::function<void(int)>& job);

private:
    void worker(int index);

    int thread_count;
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void(int)>* current = nullptr;
    uint64_t generation = 0;
    int running = 0;
    bool quitting = false;
};

}  // namespace trainer
