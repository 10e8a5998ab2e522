#include "uci/go_command.h"

#include <set>
#include <sstream>
#include <thread>

#include "search/search_control.h"
#include "search/search_threads.h"
#include "uci/diagnostics.h"
#include "uci/search_thread.h"

namespace {

void finish_search_thread() {
    std::lock_guard lock(finish_mutex);
    search_thread_busy.store(false);
    // Notified under the lock: once the waiter holds it, this thread touches
    // nothing shared any more.
    finish_cv.notify_all();
}

}  // namespace

GoParameters parse_go_line(const std::string& line) {
    static const std::set<std::string> keywords = {"depth",       "movetime",  "wtime", "btime",    "winc",
                                                   "binc",        "movestogo", "nodes", "infinite", "perft",
                                                   "searchmoves", "ponder",    "mate"};
    GoParameters go;
    std::istringstream words(line);
    std::string word;
    words >> word;  // "go"
    // A failed read leaves 0 (or the 32-bit limit on overflow) in the value
    // and the stream failed, which ends the loop: the rest is ignored.
    bool taking_moves = false;
    while (words >> word) {
        if (taking_moves && keywords.count(word) == 0) {
            go.searchmoves.push_back(word);
            continue;
        }
        taking_moves = false;
        if (word == "searchmoves")
            taking_moves = true;
        else if (word == "depth")
            words >> go.depth;
        else if (word == "movetime")
            words >> go.movetime;
        else if (word == "wtime") {
            words >> go.wtime;
            go.clock = true;
        } else if (word == "btime") {
            words >> go.btime;
            go.clock = true;
        } else if (word == "winc")
            words >> go.winc;
        else if (word == "binc")
            words >> go.binc;
        else if (word == "movestogo")
            words >> go.movestogo;
        else if (word == "nodes")
            words >> go.nodes;
        else if (word == "infinite")
            go.infinite = true;
        else if (word == "ponder")
            go.ponder = true;
        else if (word == "perft") {
            words >> go.perft_depth;
            go.perft = true;
        }
    }
    return go;
}

void handle_go(const std::string& line) {
    GoParameters go = parse_go_line(line);
    if (go.perft) {
        perft_divide(go.perft_depth);
        return;
    }

    wait_for_finishing_search();
    {
        std::lock_guard lock(timer_mutex);
        stop_request.store(false);
        // An analysis stays one: "ponderhit" changes nothing there.
        pondering.store(go.ponder && !go.infinite);
    }
    {
        // The search counts as running from here on: a "stop" sent right
        // after "go" reaches it, and a second "go" is filtered out.
        std::lock_guard lock(finish_mutex);
        search_thread_busy.store(true);
    }
    // The main search thread runs it; the command loop waits for
    // search_thread_busy, not for the thread, which lives on for the next
    // "go".
    search_threads().run_main([go] {
        search_thread_main(go);
        finish_search_thread();
    });
}

bool search_is_running() { return search_thread_busy.load() && !stop_request.load(); }

// Unconditional (and idempotent): right after "go" stop_flag may still be set
// from the previous search, so it cannot tell whether this one was stopped.
void stop_search() { request_stop(); }

void wait_for_finishing_search() {
    {
        std::unique_lock lock(finish_mutex);
        finish_cv.wait(lock, [] { return !search_thread_busy.load(); });
    }
    // And the clear of a "ucinewgame" on the search threads.
    search_threads().wait_until_idle();
}

void end_search_for_quit() {
    if (search_thread_busy.load()) request_stop();
    wait_for_finishing_search();
}
