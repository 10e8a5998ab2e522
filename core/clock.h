// The one clock of the engine: a monotonic time in nanoseconds, for the
// search's time budget and the elapsed times that "info" lines report.
#pragma once

#include <chrono>
#include <cstdint>

// Nanoseconds on the steady clock since an arbitrary fixed start: only
// differences mean anything.
inline int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
