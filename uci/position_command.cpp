#include "uci/position_command.h"

void handle_position(const std::string&) {}

Move match_move_text(const std::string&) { return 0; }

std::string move_to_text(Move move) {
    if (move == 0) return "0000";
    std::string text = square_text(move_from(move)) + square_text(move_to(move));
    if (is_promotion(move)) text += "nbrq"[(move >> 12) & 3];
    return text;
}
