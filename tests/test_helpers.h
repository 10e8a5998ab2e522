// Helpers shared by the core, network and search tests: the state the tests
// work on, the legal moves as texts, playing moves by their text (read by
// match_move_text, core/move_text.h) and setting a position.
//
// Header-only, so that the core tests, which link only the core library,
// can include it: they never call set_position, the one helper that needs
// the network's accumulators.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/make_move.h"
#include "core/move_text.h"
#include "core/movegen.h"
#include "core/notation.h"
#include "core/position.h"
#include "nnue/accumulator.h"
#include "search/search_state.h"

// The one search state of a test program, as the engine's search thread has
// its own; its position, history and accumulators by their short names.
// Made on first use (a search state is too large for a static array of
// every test program), never freed.
inline SearchState& test_state() {
    static SearchState* const state = [] {
        auto* s = new SearchState();
        clear_position(s->position);
        return s;
    }();
    return *state;
}
inline Position& position = test_state().position;
inline GameHistory& game_history = test_state().game_history;
inline AccumulatorStack& accumulators = test_state().accumulators;

namespace test_helpers {

// The texts of the legal moves, in generation order.
inline std::vector<std::string> legal_move_texts() {
    MoveList list;
    generate_legal(position, list);
    std::vector<std::string> texts;
    for (Move m : list) texts.push_back(move_to_text(m));
    return texts;
}

// Plays space-separated moves as game moves (kept in GameHistory); false at
// the first text that names no legal move. The accumulators are not touched.
[[nodiscard]] inline bool play(const std::string& moves) {
    size_t i = 0;
    while (i < moves.size()) {
        size_t end = moves.find(' ', i);
        if (end == std::string::npos) end = moves.size();
        const Move m = match_move_text(position, moves.substr(i, end - i));
        if (!m) return false;
        record_move(position, game_history, m);
        i = end + 1;
    }
    return true;
}

// Sets the position (FEN or "startpos"), plays `moves` as game moves and
// roots the accumulator stack on the result.
inline void set_position(const std::string& fen, const std::string& moves = "", bool chess960 = false) {
    ASSERT_EQ(set_from_fen(position, game_history, fen, chess960), 0) << fen;
    ASSERT_TRUE(play(moves)) << fen << " moves " << moves;
    reset_accumulators(accumulators, position);
}

}  // namespace test_helpers
