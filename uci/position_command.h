// The "position" command: setting the position and playing a move list
// (move texts are read by match_move_text in core/notation.h).
#pragma once

#include <string>

// Sets the global Position from "startpos" or "fen <text>", plays an optional
// "moves" list into the GameHistory and rebuilds the accumulators.
void handle_position(const std::string& text);
