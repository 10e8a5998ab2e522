// The search's shared entry points: the search stack, the reset of the
// game-long tables and the silent fixed-depth search used by the benchmark,
// the tests and the tools.
#include "search/search.h"

#include "search/history.h"
#include "search/tt.h"

uint32_t node_limit = 0;

void init_search_stack(SearchStackEntry (&stack)[SEARCH_STACK_SIZE]) {
    for (int i = 0; i < SEARCH_STACK_SIZE; ++i)
        stack[i] = {0xFFFF, int16_t(no_eval), uint8_t(i >= ROOT_ENTRY ? i - ROOT_ENTRY : 0)};
}

void clear_search_tables() { clear_history_tables(); }

SearchResult search_fixed_depth(int depth) {
    SearchResult result;
    SearchStackEntry stack[SEARCH_STACK_SIZE];
    init_search_stack(stack);
    stop_flag.store(false, std::memory_order_relaxed);
    node_count = 0;

    PvLine root_pv;
    for (int d = 1; d <= depth && d <= MAX_PLY - 1; ++d) {
        sel_depth = 0;
        const int score = pv_search(-infinite_score, infinite_score, d, root_pv, false, &stack[ROOT_ENTRY]);
        if (stop_requested()) break;
        result.score = score;
        result.pv = root_pv;
        result.depth = d;
    }
    result.nodes = node_count;
    return result;
}
