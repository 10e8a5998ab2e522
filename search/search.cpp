// The search's shared entry points: the search stack, the node budget and
// the reset of the game-long tables.
#include "search/search.h"

#include "search/history.h"
#include "search/tt.h"

uint64_t node_limit = 0;

void init_search_stack(SearchStackEntry (&stack)[SEARCH_STACK_SIZE]) {
    for (int i = 0; i < SEARCH_STACK_SIZE; ++i)
        stack[i] = {0xFFFF, int16_t(no_eval), uint8_t(i >= ROOT_ENTRY ? i - ROOT_ENTRY : 0)};
}

void clear_search_tables() { clear_history_tables(); }
