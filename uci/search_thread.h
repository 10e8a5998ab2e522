// The body of the search thread that a "go" starts: the limits of its
// line, the search with one "info" line per completed iteration (and, on a
// clock, the time manager's decision after each), and "bestmove".
#pragma once

#include <cstdint>
#include <string>

#include "core/position.h"
#include "core/types.h"
#include "search/iterative_deepening.h"
#include "search/time_manager.h"
#include "uci/go_command.h"

// A search shows its progress from PROGRESS_AFTER_MS on: a "currmove" line
// for each root move as it starts, the node count, speed, table use and
// time of every thread every PROGRESS_INTERVAL_MS, and the line of a root
// search that failed outside its aspiration window, its score marked
// "upperbound" (failed low) or "lowerbound" (failed high).
constexpr int64_t PROGRESS_AFTER_MS = 3000;
constexpr int64_t PROGRESS_INTERVAL_MS = 1000;

// The move named after "ponder" in "bestmove": the second move of the
// result's line when it starts with `best_move`, else the table's move in
// the position after `best_move` when it is legal there; 0 when neither is
// known. `pos` is left as it was.
Move ponder_move(Position& pos, const SearchResult& result, Move best_move);

// " cp 35", " mate 3", " mate -2": the score field of an "info" line for a
// search score of the side to move, with `material` (wdl_material) on the
// board: centipawns on the printed scale of search/wdl_model.h, mates in
// moves; with `with_wdl` followed by the model's chances, " cp 35 wdl 245 690
// 65" (per mille).
std::string score_text(int score, int material, bool with_wdl);

// The node budget of a "go": `nodes` when positive, else none (0).
uint64_t go_node_limit(int64_t nodes);

// The limits of a "go" for the side to move, whichever word decides: an
// analysis ("infinite") ends only on "stop" or "quit", whatever else the
// line says (no time-out, the deepest depth); then a move time (searched
// in full: no soft limit), a depth from 1 to 126 (no time-out), a clock
// (clock_limits, with the side's time and increment, 0 when its word is
// absent, the overhead and the number of legal moves); without any of
// them, no time-out before 100 minutes. Pure: no globals are read.
SearchLimits go_search_limits(const GoParameters& go, Color side, int32_t move_overhead_ms, int legal_moves);

// Searches the engine's position (engine_state()) within the limits of `go` (whichever of the
// clock, the depth and the node budget ends it first) and prints "bestmove";
// an analysis prints it only once a stop has been requested, even when its
// iterations ended before.
void search_thread_main(const GoParameters& go);
