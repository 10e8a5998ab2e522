/*
 * Printing threads take turns on one file-local mutex.
 */
#include "uci/output.h"

#include <iostream>
#include <mutex>

namespace {

std::mutex output_mutex;

}  // namespace

void write_line(const std::string& line) {
    std::lock_guard lock(output_mutex);
    // Without the flush, piped output could sit buffered.
    std::cout << line << std::endl;
}
