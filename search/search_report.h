// What the main search thread of a "go" shows while it searches, besides
// the line of each completed iteration: the root move under way, a look at
// the clock every few thousand nodes, and a root search that failed outside
// its aspiration window. The search calls these hooks only through the
// state's `report` (null for helpers, bench, self-play and the tests that
// do not set one), at the root and at the node checkpoint of pv_search, so
// a search without a report pays nothing for them; the front end decides
// what to print and when.
#pragma once

#include <cstdint>

#include "core/types.h"

struct SearchState;

// The nodes of the state's own between two checkpoint() calls.
constexpr uint64_t REPORT_CHECK_NODES = 4096;

class SearchReport {
public:
    virtual ~SearchReport() = default;
    // The root search of the iteration at state.root_depth starts its
    // `number`-th move (from 1, counting only the moves that this root
    // search may play).
    virtual void root_move(const SearchState& state, Move move, int number) = 0;
    // About every REPORT_CHECK_NODES nodes of the state's own search.
    virtual void checkpoint(const SearchState& state) = 0;
    // The root search of line `line` (from 0, MultiPV) at state.root_depth
    // returned `score` outside its window: above it (fail high) or below it;
    // state.root_pv holds the line so far (on a fail high it starts with
    // the move that failed high). The root is searched again.
    virtual void root_bound(const SearchState& state, int line, int score, bool fail_high) = 0;
};
