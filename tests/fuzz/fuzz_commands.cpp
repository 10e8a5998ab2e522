// Fuzz target: sequences of command lines through the command loop, as a GUI
// would send them, searches included. The input ends like a closed standard
// input, which ends the loop as "quit" does, so every run finishes with the
// search stopped and its thread done.
//
// Four things are bounded so that one input stays quick: every search stops
// after a small number of nodes (a "nodes" word of its own, read before any
// word of the input, whose own "nodes" words are disarmed) except an
// "infinite" one, which no budget limits and which ends at the next "stop"
// or at the end of the input, both reached at once (the loop drops every
// other line meanwhile); "go perft" is cut to depth 2; "bench" runs at
// depth 1; and the numbers of a "setoption" line are cut to their first
// digit (a "Hash" of at most 9 MiB). Everything else reaches the engine
// unchanged.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "nnue/accumulator.h"
#include "search/search.h"
#include "search/startup.h"
#include "search/tt.h"
#include "tests/fuzz/fuzz_checks.h"
#include "uci/command_loop.h"
#include "uci/go_command.h"
#include "uci/startup.h"

namespace {

constexpr const char* SEARCH_NODES = "400";

// Swallows everything written to std::cout.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};
NullBuffer null_buffer;

// The first word as the command loop sees it.
std::string first_word(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    normalize_command_line(line);
    return line.substr(0, line.find(' '));
}

std::string bounded_line(const std::string& line) {
    const std::string word = first_word(line);
    if (word == "go") {
        const GoParameters go = parse_go_line(line);
        if (go.perft && go.perft_depth > 2) return "go perft 2";
        if (go.perft) return line;
        // "go nodes 400 <the rest>", with every "nodes" of the rest renamed so
        // that none can raise the budget again.
        std::string rest = line;
        for (size_t at; (at = rest.find("nodes")) != std::string::npos;) rest[at + 4] = 'X';
        const size_t go_end = rest.find("go") + 2;
        return rest.substr(0, go_end) + " nodes " + SEARCH_NODES + rest.substr(go_end);
    } else if (word == "bench") {
        return "bench 1";
    } else if (word == "setoption") {
        std::string cut;
        for (size_t i = 0; i < line.size(); ++i)
            if (!(i > 0 && std::isdigit((unsigned char)line[i]) && std::isdigit((unsigned char)line[i - 1])))
                cut += line[i];
        return cut;
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initialise_search(1);
    std::cout.rdbuf(&null_buffer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input starts from a fresh engine: 1 MiB table, empty statistics,
    // the start position.
    tt_resize(1);
    SearchState& state = engine_state();
    start_new_game(state);
    set_search_position(state, "startpos");

    std::string text;
    std::string line;
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    while (std::getline(lines, line)) text += bounded_line(line) + '\n';
    if (size > 0 && data[size - 1] != '\n' && !text.empty()) text.pop_back();

    std::istringstream input(text);
    command_loop(input);

    FUZZ_CHECK(!search_is_running(), "a search still counts as running after the loop");
    FUZZ_CHECK(state.position.state == &state.game_history.back(), "the position is not the game's last");
    check_position_consistent(state.position);
    return 0;
}
