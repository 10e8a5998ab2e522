#include "uci/search_thread.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "core/clock.h"
#include "core/make_move.h"
#include "core/move_text.h"
#include "core/movegen.h"
#include "core/notation.h"
#include "core/position.h"
#include "search/iterative_deepening.h"
#include "search/score.h"
#include "search/search_control.h"
#include "search/search_report.h"
#include "search/search_state.h"
#include "search/search_threads.h"
#include "search/tt.h"
#include "search/wdl_model.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/startup.h"

namespace {

// ceil(n / 2) for any sign of n.
int ceil_half(int n) { return n >= 0 ? (n + 1) / 2 : n / 2; }

// A floating-point value rounded to an integer the way printf's "%.0f" does
// (ties to even: 2.5 ms prints 2, 3.5 ms prints 4).
std::string rounded(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// One line of an iteration: `multipv` is the line's rank from 1, 0 when the
// search ranks one line only (the line then has no "multipv" field);
// `material` is the root's wdl_material; the moves are written in the game
// of `root` (castling as the king taking its rook in Fischer random chess);
// `bound` is "" for the score of a completed search, else " lowerbound" or
// " upperbound".
std::string info_line(const Position& root, int depth, int sel_depth, int multipv, int score, int material,
                      const PvLine& pv, uint64_t nodes, const char* bound = "") {
    const int64_t elapsed_us = (now_ns() - search_start_time) / 1000;
    // An iteration finished within the first microsecond has no measurable
    // speed; 0 is printed rather than inf.
    const double nps = elapsed_us > 0 ? double(nodes) / double(elapsed_us) * 1e6 : 0.0;

    std::string line = "info depth " + std::to_string(depth) + " seldepth " + std::to_string(sel_depth);
    if (multipv > 0) line += " multipv " + std::to_string(multipv);
    line += " score" + score_text(score, material, show_wdl) + bound + " nodes " + std::to_string(nodes) +
            " nps " + rounded(nps) + " hashfull " + std::to_string(tt_hashfull()) + " time " +
            rounded(double(elapsed_us) / 1000.0) + " pv ";
    for (int i = 0; i < pv.length; ++i) line += move_to_uci(root, pv.moves[i]) + ' ';
    return line;
}

// The lines a GUI shows while a long search runs: from PROGRESS_AFTER_MS
// on, one "currmove" line per root move as its search starts, every
// PROGRESS_INTERVAL_MS the counts of every thread, and the line of a root
// search that failed outside its window, with its bound. A short search prints
// exactly what it printed before (its iteration lines), so that match
// runners and the tests see the same output. Called on the main search
// thread only (the state's report), which prints through write_line.
class ProgressLines final : public SearchReport {
public:
    explicit ProgressLines(const SearchThreads& threads) : threads_(threads) {}

    void root_move(const SearchState& state, Move move, int number) override {
        if (!showing_) return;
        write_line("info depth " + std::to_string(state.root_depth) + " currmove " +
                   move_to_uci(state.position, move) + " currmovenumber " + std::to_string(number));
    }

    void checkpoint(const SearchState& state) override {
        const int64_t elapsed_us = (now_ns() - search_start_time) / 1000;
        if (elapsed_us < PROGRESS_AFTER_MS * 1000) return;
        showing_ = true;
        if (elapsed_us < next_line_us_) return;
        // Due at every whole interval from PROGRESS_AFTER_MS on, each printed
        // at the first checkpoint after it (a few thousand nodes later).
        next_line_us_ += PROGRESS_INTERVAL_MS * 1000;
        if (next_line_us_ <= elapsed_us) next_line_us_ = elapsed_us + PROGRESS_INTERVAL_MS * 1000;
        const uint64_t nodes = threads_.nodes();
        write_line("info depth " + std::to_string(state.root_depth) + " seldepth " +
                   std::to_string(state.sel_depth) + " nodes " + std::to_string(nodes) + " nps " +
                   rounded(double(nodes) / double(elapsed_us) * 1e6) + " hashfull " +
                   std::to_string(tt_hashfull()) + " time " + rounded(double(elapsed_us) / 1000.0));
    }

    // A GUI shows the bound of a long search's failed root search; the line
    // of the completed iteration follows as usual.
    void root_bound(const SearchState& state, int line, int score, bool fail_high) override {
        if (!showing_) return;
        const int multipv = state.ranked_lines.size() > 1 ? line + 1 : 0;
        write_line(info_line(state.position, state.root_depth, state.sel_depth, multipv, score,
                             wdl_material(state.position), state.root_pv, threads_.nodes(),
                             fail_high ? " lowerbound" : " upperbound"));
    }

private:
    const SearchThreads& threads_;
    bool showing_ = false;  // PROGRESS_AFTER_MS have passed
    int64_t next_line_us_ = PROGRESS_AFTER_MS * 1000;  // when the next counts are due
};

// The lines of a completed iteration, best first; `nodes`: the nodes of
// every thread so far.
void print_iteration(const SearchState& state, const SearchResult& iteration, uint64_t nodes) {
    // Built first and written in one piece (write_line): the search thread
    // never touches the stream's format state, and its lines never mix
    // with the command loop's.
    const int material = wdl_material(state.position);
    if (state.ranked_lines.size() <= 1) {
        write_line(info_line(state.position, iteration.depth, state.sel_depth, 0, iteration.score, material,
                             iteration.pv, nodes));
        return;
    }
    for (size_t i = 0; i < state.ranked_lines.size(); ++i) {
        const RankedLine& line = state.ranked_lines[i];
        write_line(info_line(state.position, iteration.depth, line.sel_depth, int(i + 1), line.score,
                             material, line.pv, nodes));
    }
}

}  // namespace

Move ponder_move(Position& pos, const SearchResult& result, Move best_move) {
    if (best_move == 0) return 0;
    if (result.pv.length >= 2 && result.pv.moves[0] == best_move) return result.pv.moves[1];
    // The table's move in the position after the best move, if it is
    // legal there (the slot may be another position's).
    BoardState state;
    make_move(pos, best_move, state);
    const TTEntry entry = tt_load(tt_slot(pos.state->key));
    Move reply = 0;
    if (entry.key == pos.state->key && entry.move != 0) {
        MoveList legal;
        generate_legal(pos, legal);
        if (legal.contains(entry.move)) reply = entry.move;
    }
    unmake_move(pos, best_move);
    return reply;
}

std::string score_text(int score, int material, bool with_wdl) {
    std::string text;
    if (is_mated_score(score))
        text = " mate " + std::to_string(-ceil_half(score + mate_score));
    else if (is_mating_score(score))
        text = " mate " + std::to_string(ceil_half(mate_score - score));
    else
        text = " cp " + std::to_string(printed_centipawns(score, material));
    if (!with_wdl) return text;
    const Wdl wdl = score_wdl(score, material);
    return text + " wdl " + std::to_string(wdl.win) + ' ' + std::to_string(wdl.draw) + ' ' +
           std::to_string(wdl.loss);
}

uint64_t go_node_limit(int64_t nodes) { return nodes > 0 ? uint64_t(nodes) : 0; }

SearchLimits go_search_limits(const GoParameters& go, Color side, int32_t move_overhead_ms, int legal_moves) {
    if (go.infinite) return {NO_SOFT_LIMIT, UNTIL_STOPPED, MAX_SEARCH_DEPTH};
    if (go.movetime >= 1) return {NO_SOFT_LIMIT, go.movetime, MAX_SEARCH_DEPTH};
    if (go.depth >= 1 && go.depth <= MAX_SEARCH_DEPTH - 1)
        return {NO_SOFT_LIMIT, UNLIMITED_BUDGET_MS, go.depth};
    if (go.clock) {
        const Clock clock =
            side == white ? Clock{go.wtime, go.winc, go.movestogo} : Clock{go.btime, go.binc, go.movestogo};
        return clock_limits(clock, move_overhead_ms, legal_moves);
    }
    return {NO_SOFT_LIMIT, UNLIMITED_BUDGET_MS, MAX_SEARCH_DEPTH};
}

void search_thread_main(const GoParameters& go) {
    SearchThreads& threads = search_threads();
    SearchState& state = threads.state(0);
    MoveList legal;
    generate_legal(state.position, legal);
    // "searchmoves": the legal ones among them, each once; none left means
    // every move. The helpers copy them (start_helpers).
    state.search_move_count = 0;
    for (const std::string& text : go.searchmoves) {
        const Move move = match_move_text(state.position, text);
        bool known = move == 0;
        for (int i = 0; i < state.search_move_count; ++i) known |= state.search_moves[i] == move;
        if (!known) state.search_moves[state.search_move_count++] = move;
    }
    const int root_moves = state.search_move_count != 0 ? state.search_move_count : legal.count();
    SearchLimits limits = go_search_limits(go, state.position.side_to_move, move_overhead_ms, root_moves);
    if (legal.count() == 0) {
        // Checkmate or stalemate: nothing to search. One line with the score
        // and the null move, after a "stop" or "ponderhit" where the line
        // asks to wait for one.
        write_line(state.position.state->checkers ? "info depth 0 score mate 0" : "info depth 0 score cp 0");
        limits.depth_limit = 0;
    }
    // A proven mate ends a search that is to end on its own (not one with
    // a depth of its own, which is searched to that depth).
    const bool stops_at_mate = !go.infinite && limits.depth_limit == MAX_SEARCH_DEPTH;

    // Set for this search only: a later "go" without `nodes` has no budget.
    // An analysis has none either: it ends on "stop" alone.
    state.node_limit = go.infinite ? 0 : go_node_limit(go.nodes);
    // The budget, and the "info" lines, count the helpers' nodes too.
    state.group = &threads;
    state.multipv = multipv_lines;
    ProgressLines progress(threads);
    state.report = &progress;
    start_timer(limits.hard_ms);
    threads.start_helpers(limits.depth_limit);
    IterationTrend trend;
    const SearchResult result =
        iterative_deepening(state, limits.depth_limit, [&](const SearchResult& iteration) {
            print_iteration(state, iteration, threads.nodes());
            if (stops_at_mate && !pondering.load() && mate_is_proven(iteration.score, iteration.depth)) {
                stop_flag.store(true, std::memory_order_relaxed);
                return;
            }
            if (limits.soft_ms == NO_SOFT_LIMIT) return;
            // A ponder search's clock starts at its "ponderhit"; until then the
            // iterations are weighed but none is refused.
            const int64_t elapsed_ms = (now_ns() - clock_start_time.load()) / 1'000'000;
            const IterationOutcome outcome = trend.weigh(iteration, elapsed_ms, limits);
            // Raised here, on the thread that searches: the loop ends before
            // another iteration, the helpers end theirs, and stop_timer below
            // ends the timer's wait.
            if (!pondering.load() && !start_another_iteration(outcome))
                stop_flag.store(true, std::memory_order_relaxed);
        });
    Move best_move = result.best_move;
    if (go.infinite) {
        // An analysis whose iterations ended early (a mate found, the
        // deepest depth reached) holds its move until "stop" or "quit": the
        // GUI waits for the answer to its "stop", not for one before it.
        join_timer();
    } else {
        // So does a ponder search until its "ponderhit": after it, the
        // search has done all it was asked for.
        wait_for_ponderhit();
        // Ends the timer's wait when the depth or node limit came first.
        stop_timer();
    }
    // The timer has raised stop_flag: the helpers end their iterations.
    threads.wait_for_helpers();
    state.node_limit = 0;
    state.group = nullptr;
    state.multipv = 1;
    state.report = nullptr;

    if (best_move == 0) {
        // Stopped before the first iteration completed: any legal move (of
        // the search moves) beats none; without one (mate, stalemate) the
        // null move is reported.
        if (state.search_move_count != 0)
            best_move = state.search_moves[0];
        else if (legal.count() > 0)
            best_move = legal.moves[0];
    }
    // The search moves belonged to this "go" only.
    state.search_move_count = 0;
    const Move reply = ponder_move(state.position, result, best_move);
    write_line("bestmove " + move_to_uci(state.position, best_move) +
               (reply ? " ponder " + move_to_uci(state.position, reply) : ""));
}
