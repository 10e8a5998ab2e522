// Zobrist hashing keys, drawn once at start-up (initialise_core) from a 64-bit
// Mersenne Twister seeded with 541, before anything reads them.
#pragma once

#include <cstdint>

extern uint64_t zobrist_castling[16];
extern uint64_t zobrist_piece[12][64];
extern uint64_t zobrist_ep[8];
extern uint64_t zobrist_side;

void init_zobrist();
