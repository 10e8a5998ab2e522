// Helpers shared by the search tests: setting a position with its
// accumulators, finding and playing moves by their text, and a clean search
// state (small table, cleared histories, filled cuckoo tables).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/position.h"
#include "nnue/accumulator.h"
#include "search/history.h"
#include "search/iterative_deepening.h"
#include "search/search.h"
#include "search/startup.h"
#include "search/tt.h"

namespace search_test {

inline std::string move_text(Move m) {
    if (m == 0) return "0000";
    std::string text = square_text(move_from(m)) + square_text(move_to(m));
    if (is_promotion(m)) text += "nbrq"[promotion_type(m) - 1];
    return text;
}

// The legal move with this text, or 0.
inline Move find_move(const std::string& text) {
    MoveList list;
    for (Move m : generate_legal(list))
        if (move_text(m) == text) return m;
    return 0;
}

// Sets the position (FEN or "startpos") and rebuilds the accumulators.
inline void set_position(const std::string& fen) {
    ASSERT_EQ(set_from_fen(fen), 0) << fen;
    reset_accumulators();
}

// Plays space-separated moves as game moves (kept in GameHistory).
inline void play(const std::string& moves) {
    size_t i = 0;
    while (i < moves.size()) {
        size_t end = moves.find(' ', i);
        if (end == std::string::npos) end = moves.size();
        const std::string text = moves.substr(i, end - i);
        Move m = find_move(text);
        ASSERT_NE(m, 0) << text;
        record_move(m);
        i = end + 1;
    }
    reset_accumulators();
}

// A fresh search state: the search's start-up (once), a 16 MiB table,
// zeroed histories.
inline void fresh_search_state() {
    static bool started = false;
    if (!started || hash_size_mib != 16) {
        initialise_search(16);
        started = true;
    }
    tt_clear();
    clear_search_tables();
    node_limit = 0;
    stop_flag.store(false);
}

inline std::vector<std::string> pv_texts(const PvLine& pv) {
    std::vector<std::string> texts;
    for (int i = 0; i < pv.length; ++i) texts.push_back(move_text(pv.moves[i]));
    return texts;
}

}  // namespace search_test
