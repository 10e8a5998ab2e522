// Developer commands: "d", "eval", the "go perft" report and "bench". They
// run on the command loop's thread between searches; all but "bench" leave
// the position as it was.
#pragma once

#include <string>

void print_board();
void print_eval();
// Writes nothing for a depth below 1 or above MAX_PERFT_DEPTH.
void perft_divide(int depth);
// The recursion keeps one move list per ply on the stack; a count deeper than
// this could never finish, and tens of thousands of plies (a mistyped or
// hostile "go perft") would run out of stack and crash the program.
constexpr int MAX_PERFT_DEPTH = 128;

// "bench [depth]": the benchmark of search/bench.h (default depth 14),
// exactly as the `bench` program runs it, ending with the line
// "<nodes> nodes <nps> nps". Afterwards the engine is as after "ucinewgame",
// its table at the size set before. A depth that is not a number in
// 1..BENCH_MAX_DEPTH drops the line.
void bench_command(const std::string& line);
