/*
 * Creates, positions and resets a search state; start_new_game also empties the transposition
 * table, which all threads share.
 */
#include "search/search_state.h"

#include "search/tt.h"

std::unique_ptr<SearchState> make_search_state() {
    auto state = std::make_unique<SearchState>();
    clear_position(state->position);
    clear_history_tables(state->history);
    init_search_stack(state->stack);
    return state;
}

int set_search_position(SearchState& state, const std::string& fen, bool chess960) {
    if (set_from_fen(state.position, state.game_history, fen, chess960) != 0) return -1;
    // Accumulators are computed from the position, so this must follow a successful set_from_fen.
    reset_accumulators(state.accumulators, state.position);
    return 0;
}

void start_new_game(SearchState& state) {
    tt_clear();
    clear_history_tables(state.history);
}
