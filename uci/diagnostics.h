// Developer commands: "d", "eval" and the "go perft" report. They run on the
// command loop's thread between searches and leave the position as it was.
#pragma once

void print_board();
void print_eval();
// Writes nothing for a depth below 1 or above MAX_PERFT_DEPTH.
void perft_divide(int depth);
// The recursion keeps one move list per ply on the stack; a count deeper than
// this could never finish, and tens of thousands of plies (a mistyped or
// hostile "go perft") would run out of stack and crash the program.
constexpr int MAX_PERFT_DEPTH = 128;
