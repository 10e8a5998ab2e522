// Zobrist keys: drawn once, in a fixed order, from a Mersenne Twister with a
// fixed seed, so every run hashes positions identically.
#include "core/zobrist.h"

#include <random>

uint64_t zobrist_castling[16];
uint64_t zobrist_piece[12][64];
uint64_t zobrist_ep[8];
uint64_t zobrist_side;

void init_zobrist() {
    std::mt19937_64 rng(541);
    for (uint64_t& k : zobrist_castling) k = rng();
    for (auto& piece_keys : zobrist_piece)
        for (uint64_t& k : piece_keys) k = rng();
    for (uint64_t& k : zobrist_ep) k = rng();
    zobrist_side = rng();
}
