// The body of the search thread that a "go" starts: the time budget, the
// search with one "info" line per completed iteration, and "bestmove".
#pragma once

#include <cstdint>
#include <string>

#include "core/types.h"
#include "search/iterative_deepening.h"
#include "uci/go_command.h"

// " cp 35", " mate 3", " mate -2": the score field of an "info" line.
std::string score_text(int score);

// The node budget of a "go": `nodes` when positive, else none (0).
uint64_t go_node_limit(int64_t nodes);

// The time budget and depth limit of a "go". An analysis ("infinite") ends
// only on "stop" or "quit", whatever else the line says: no time-out, the
// deepest depth. Otherwise compute_search_limits decides.
SearchLimits go_search_limits(const GoParameters& go, Color side);

// Searches the engine's position (engine_state()) within the limits of `go` (whichever of the
// clock, the depth and the node budget ends it first) and prints "bestmove";
// an analysis prints it only once a stop has been requested, even when its
// iterations ended before.
void search_thread_main(const GoParameters& go);
