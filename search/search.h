// The search as the programs and tests outside it use it: the headers of
// its entry points (principal variation search, quiescence, the search stack
// and the control state) and the reset of its game-long tables.
#pragma once

#include "search/pv_search.h"
#include "search/quiescence.h"
#include "search/search_control.h"
#include "search/search_stack.h"

// Zeroes every history, killer and correction table (the "ucinewgame" reset,
// in its order).
void clear_search_tables();
