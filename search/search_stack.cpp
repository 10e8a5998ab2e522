/*
 * Resets every stack record to the empty markers; ply counts from ROOT_ENTRY, and earlier records
 * get 0.
 */
#include "search/search_stack.h"

#include "search/score.h"

void init_search_stack(SearchStackEntry (&stack)[SEARCH_STACK_SIZE]) {
    for (int i = 0; i < SEARCH_STACK_SIZE; ++i)
        stack[i] = {no_continuation, int16_t(no_eval), uint8_t(i >= ROOT_ENTRY ? i - ROOT_ENTRY : 0)};
}
