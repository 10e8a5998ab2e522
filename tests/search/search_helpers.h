// Helpers of the search tests: a clean search state (small table, cleared
// histories, filled cuckoo tables) and a principal variation as texts. The
// helpers for moves and positions by text are in tests/test_helpers.h.
#pragma once

#include <string>
#include <vector>

#include "core/notation.h"
#include "search/history.h"
#include "search/iterative_deepening.h"
#include "search/search.h"
#include "search/startup.h"
#include "search/tt.h"
#include "tests/test_helpers.h"

namespace search_test {

// A fresh search state: the search's start-up (once), a 16 MiB table,
// zeroed histories.
inline void fresh_search_state() {
    static bool started = false;
    if (!started || hash_size_mib != 16) {
        initialise_search(16);
        started = true;
    }
    start_new_game(test_state());
    test_state().node_limit = 0;
    stop_flag.store(false);
}

inline std::vector<std::string> pv_texts(const PvLine& pv) {
    std::vector<std::string> texts;
    for (int i = 0; i < pv.length; ++i) texts.push_back(move_to_text(pv.moves[i]));
    return texts;
}

}  // namespace search_test
