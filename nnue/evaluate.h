// The network's output layer: the static evaluation of the global position,
// from the side to move's point of view, in centipawns.
#pragma once

#include <cstdint>

int32_t evaluate();
