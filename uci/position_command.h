// The "position" command: setting the position and matching move texts
// against its legal moves (moves are written by move_to_text in
// core/notation.h).
#pragma once

#include <string>

#include "core/types.h"

// Sets the global Position from "startpos" or "fen <text>", plays an optional
// "moves" list into the GameHistory and rebuilds the accumulators.
void handle_position(const std::string& text);

// The legal move of the current position that a 4- or 5-character text
// names, or 0.
Move match_move_text(const std::string& text);
