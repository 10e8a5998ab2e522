// The "position" command and the UCI text of moves.
#pragma once

#include <string>

#include "core/types.h"

// Sets the global Position from "startpos" or "fen <text>", plays an optional
// "moves" list into the GameHistory and rebuilds the accumulators.
void handle_position(const std::string& text);

// The legal move of the current position that a 4- or 5-character text
// names, or 0.
Move match_move_text(const std::string& text);

// Coordinate text of a move ("e2e4", "a7a8q"); "0000" for the null move.
// Inline so that the search driver can print moves without linking the
// command front end.
inline std::string move_to_text(Move move) {
    if (move == 0) return "0000";
    std::string text = square_text(move_from(move)) + square_text(move_to(move));
    if (is_promotion(move)) text += "nbrq"[(move >> 12) & 3];
    return text;
}
