// The "position" command and the UCI text of moves.
#pragma once

#include <string>

#include "core/types.h"

void handle_position(const std::string& text);

// The legal move of the current position that a 4- or 5-character text
// names, or 0.
Move match_move_text(const std::string& text);

std::string move_to_text(Move move);
