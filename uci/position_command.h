// The "position" command: setting the position and playing a move list
// (move texts are read by match_move_text in core/move_text.h).
#pragma once

#include <string>

// Sets the engine's position (engine_state()) from "startpos" or "fen
// <text>", plays an optional "moves" list into its game history and rebuilds
// its accumulators once; text it cannot use changes nothing.
void handle_position(const std::string& text);
