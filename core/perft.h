// Move-path counting over the legal move tree (bulk counting at the last ply).
#pragma once

#include <cstdint>

struct Position;

uint64_t perft(Position& pos, int depth);
