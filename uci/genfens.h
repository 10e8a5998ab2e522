// "genfens": start positions for self-play played by a match runner (the
// data-generation workloads of OpenBench, which start the engine as
// `./engine "genfens N seed S book <None|FILE> [extra words]" quit`).
#pragma once

#include <string>

// "genfens N seed S book <None|FILE> [random-plies P] [balance CP]
// [balance-nodes M]": draws N starts exactly as a datagen run with one
// worker, seed S, that book (none for "None") and those settings draws the
// starts of its games (search/random_start.h), and prints each at once as
// "info string genfens <FEN>" (six fields). Seed and book may be left out
// (seed 0, no book). The book is FEN/EPD or PGN (load_openings). A line it
// cannot take, or a book that gives no start, gets the one reply
// "info string genfens error: <why>" at once and nothing else. The draws search
// with datagen's table size; afterwards the engine is as after
// "ucinewgame", with the Hash size set before.
void genfens_command(const std::string& line);
