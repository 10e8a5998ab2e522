// The search as the programs and tests outside it use it: the headers of
// its entry points (principal variation search, quiescence, the search stack
// and the control state) and the state each search works on, with its
// reset for a new game.
#pragma once

#include "search/pv_search.h"
#include "search/quiescence.h"
#include "search/search_control.h"
#include "search/search_stack.h"
#include "search/search_state.h"
