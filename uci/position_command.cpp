#include "uci/position_command.h"

#include "core/make_move.h"
#include "core/move_text.h"
#include "core/position.h"
#include "nnue/accumulator.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "uci/options.h"
#include "uci/startup.h"

namespace {

// Plays the texts of a move list one after another; a text that names no
// legal move is skipped and the next one is tried on the unchanged position.
void play_move_list(SearchState& state, std::string moves) {
    for (char& c : moves)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    size_t start = 0;
    while (start <= moves.size()) {
        size_t end = moves.find(' ', start);
        if (end == std::string::npos) end = moves.size();
        if (Move move = match_move_text(state.position, moves.substr(start, end - start)))
            record_move(state.position, state.game_history, move);
        start = end + 1;
    }
}

// Sets the position, plays the move list, advances the table's generation
// and rebuilds the accumulators; an empty, unknown or rejected argument
// returns with nothing changed, and the accumulators still describe the
// position they were built for.
void apply_position(SearchState& state, const std::string& text) {
    const size_t length = text.size();
    if (length == 0) return;

    size_t moves_at = std::string::npos;
    if (length > 5) moves_at = text.find("moves ");

    if (length > 7 && text.compare(0, 8, "startpos") == 0) {
        set_from_fen(state.position, state.game_history, "startpos", uci_chess960);
    } else if (text.compare(0, 4, "fen ") == 0) {
        // Without a move list the FEN is the rest of the text; with one it
        // ends before the space in front of "moves" (when "moves " follows
        // "fen " directly the rest of the text is taken, and rejected).
        std::string fen;
        if (moves_at == std::string::npos || moves_at == 4)
            fen = text.substr(4);
        else
            fen = text.substr(4, moves_at - 5);
        if (set_from_fen(state.position, state.game_history, fen, uci_chess960) != 0)
            return;  // rejected: nothing has changed
    } else {
        return;
    }

    if (moves_at != std::string::npos) play_move_list(state, text.substr(moves_at + 6));
    tt_new_search_generation();
    reset_accumulators(state.accumulators, state.position);
}

}  // namespace

void handle_position(const std::string& text) { apply_position(engine_state(), text); }
