// Move-path counting over the legal move tree (bulk counting at the last ply).
#pragma once

#include <cstdint>

uint64_t perft(int depth);
