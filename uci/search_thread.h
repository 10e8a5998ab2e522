// The body of the search thread that a "go" starts: the time budget, the
// search with one "info" line per completed iteration, and "bestmove".
#pragma once

#include <cstdint>
#include <string>

// " cp 35", " mate 3", " mate -2": the score field of an "info" line.
std::string score_text(int score);

void search_thread_main(int32_t depth, int32_t movetime, int32_t wtime, int32_t btime, int32_t winc,
                        int32_t binc, int32_t movestogo);
