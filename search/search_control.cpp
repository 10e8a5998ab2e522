#include "search/search_control.h"

std::atomic<bool> stop_flag{false};
std::atomic<bool> search_running{false};
std::condition_variable timer_cv;
std::mutex timer_mutex;
std::thread search_thread;
std::thread timer_thread;

uint32_t node_count = 0;
int32_t sel_depth = 0;
