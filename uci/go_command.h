// The "go" command and the control of the search thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a "go" line asks for; every value is 0 when its word is absent.
struct GoParameters {
    int32_t depth = 0;
    int32_t movetime = 0;
    int32_t wtime = 0;
    int32_t btime = 0;
    int32_t winc = 0;
    int32_t binc = 0;
    int32_t movestogo = 0;
    // A clock word (wtime or btime) came, whatever its value: the search is
    // timed, and a clock at 0 or below means no time is left.
    bool clock = false;
    int32_t perft_depth = 0;
    int64_t nodes = 0;  // node budget; 0 or less: none
    bool infinite = false;
    // "ponder": searched without a clock until "ponderhit" or "stop".
    bool ponder = false;
    bool perft = false;
    // The words after "searchmoves" up to the next word of the line, as
    // given: the search reads them against the legal moves.
    std::vector<std::string> searchmoves;

    bool operator==(const GoParameters&) const = default;
};

// Reads the words of a "go" line (any white space separates them). A value
// that is not a number ends the reading and is 0 (its word still counts as
// given); a number beyond 32 bits
// (64 bits for `nodes`) becomes the nearest limit; a repeated word keeps its
// last value. "searchmoves" takes every word after it that is no other
// word of the line.
GoParameters parse_go_line(const std::string& line);

// Runs the perft report, or starts a detached search thread and returns.
void handle_go(const std::string& line);

// True from the moment "go" starts a search until a stop has been requested
// or its timer has fired; the command loop then acts only on "stop",
// "ponderhit", "isready" and "quit".
bool search_is_running();

// "stop" while a search runs.
void stop_search();

// Blocks until a search thread whose timer has fired has finished its output
// and the search threads have cleared what a "ucinewgame" asked them to, so
// that a command changing or reading shared state never overlaps either.
void wait_for_finishing_search();

// At "quit" or end of input: stops a running search and waits until neither
// the search nor the timer thread can touch shared state any more.
void end_search_for_quit();
