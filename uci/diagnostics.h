// Developer commands: "d", "eval" and the "go perft" report. They run on the
// command loop's thread between searches and leave the position as it was.
#pragma once

#include <string>

void print_board();
std::string position_to_fen();
void print_eval();
void perft_divide(int depth);
