// Hostile input: lines no GUI should send, through the engine binary. After
// each the engine must still answer "isready" and hold the position the
// rules give; numbers far outside every range must neither crash nor hang it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/uci/uci_dialogue.h"

namespace {

// The output of the commands up to the "readyok" that must follow them (a
// crashed engine sends none).
std::vector<std::string> replies(EngineProcess& engine, const std::vector<std::string>& commands) {
    for (const std::string& command : commands) engine.send_line(command);
    engine.send_line("isready");
    std::vector<std::string> lines = engine.read_until("readyok", 60);
    EXPECT_EQ(lines.back(), "readyok");
    lines.pop_back();
    return lines;
}

TEST(HostileInput, PerftDepthBeyondAnyRunPrintsNothing) {
    // Such a count used to recurse, first move after first move, until the
    // stack ran out and the process crashed.
    EngineProcess engine;
    skip_banner(engine);
    for (const char* line : {"go perft 99999999999", "go perft 2147483647", "go perft 20000",
                             "go perft 129", "go perft -99999999999", "go perft 0"})
        EXPECT_TRUE(replies(engine, {line}).empty()) << line;
    EXPECT_EQ(replies(engine, {"go perft 1"}).size(), 25u);
}

}  // namespace
