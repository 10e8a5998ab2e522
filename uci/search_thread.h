// The body of the search thread that a "go" starts: the time budget, the
// search with one "info" line per completed iteration, and "bestmove".
#pragma once

#include <cstdint>
#include <string>

#include "uci/go_command.h"

// " cp 35", " mate 3", " mate -2": the score field of an "info" line.
std::string score_text(int score);

// The node budget of a "go": `nodes` when positive, else none. A count
// beyond what the node counter holds is cut to its largest value.
uint32_t go_node_limit(int64_t nodes);

// Searches the global position within the limits of `go` (whichever of the
// clock, the depth and the node budget ends it first) and prints "bestmove".
void search_thread_main(const GoParameters& go);
