// Developer commands: "d", "eval" and the "go perft" report.
#pragma once

#include <string>

void print_board();
std::string position_to_fen();
void print_eval();
void perft_divide(int depth);
