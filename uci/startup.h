// The engine's start-up sequence, run by the entry point before the banner
// (the core's and the search's initialisers, with the table at its default
// size), the start position set before the first command, and the release
// at the end.
#pragma once

struct SearchState;

void initialise_engine();
void set_start_position();
void release_engine();

// The state of the engine's search thread: the position of "position", "d"
// and "eval", and everything a "go" writes. The command loop uses it between
// searches, the search thread during one. Made on first use.
SearchState& engine_state();
