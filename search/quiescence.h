// Quiescence search: the captures (and check evasions) below the horizon of
// the main search.
#pragma once

#include "search/search_stack.h"

struct SearchState;

int quiescence(SearchState& s, int alpha, int beta, SearchStackEntry* entry);
