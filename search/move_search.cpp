#include "search/move_search.h"

#include "core/movegen.h"
#include "nnue/accumulator.h"
#include "search/iterative_deepening.h"
#include "search/search.h"
#include "search/search_control.h"
#include "search/search_state.h"
#include "search/tt.h"

MoveSearch search_move(SearchState& state, const MoveLimits& limits) {
    reset_accumulators(state.accumulators, state.position);
    tt_new_search_generation();
    state.node_limit = limits.hard_nodes;
    // An iteration cut at the hard cap is thrown away (only its table
    // entries serve later moves), so the rules below keep one from starting
    // when it is unlikely to end below the cap: past the soft limit, or when
    // the last iteration's cost grown by growth_percent would pass the cap.
    uint64_t before = 0;
    const SearchResult r = search_fixed_depth(state, limits.depth, [&](const SearchResult& done) {
        const uint64_t last_cost = done.nodes - before;
        before = done.nodes;
        if ((limits.soft_nodes != 0 && done.nodes >= limits.soft_nodes) ||
            (limits.growth_percent != 0 && limits.hard_nodes != 0 &&
             done.nodes + last_cost * limits.growth_percent / 100 > limits.hard_nodes))
            stop_flag.store(true, std::memory_order_relaxed);
    });
    state.node_limit = 0;
    if (r.pv.length > 0) return {r.pv.moves[0], r.score, r.depth, r.nodes};
    MoveList legal;
    generate_legal(state.position, legal);
    return {legal.count() ? legal.moves[0] : Move(0), 0, 0, r.nodes};
}
