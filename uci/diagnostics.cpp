#include "uci/diagnostics.h"

void print_board() {}
std::string position_to_fen() { return {}; }
void print_eval() {}
void perft_divide(int) {}
