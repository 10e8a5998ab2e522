// The command loop as a GUI sees it: banner, "uci", "isready", normalisation,
// case sensitivity and the end of input.
#include "uci/command_loop.h"

#include <gtest/gtest.h>

#include "tests/uci/engine_process.h"

namespace {

// Compared as a whole vector, so the order, the empty third line and each default and range must
// match exactly. The closing "uciok" is part of it because read_until returns the line it waited
// for.
const std::vector<std::string> UCI_REPLY = {
    "id name Quillfen",
    "id author tarnwick",
    "",
    "option name Hash type spin default 256 min 1 max 1024",
    "option name Clear Hash type button",
    "option name Threads type spin default 1 min 1 max 256",
    "option name Move Overhead type spin default 10 min 0 max 5000",
    "option name UCI_ShowWDL type check default false",
    "option name MultiPV type spin default 1 min 1 max 256",
    "option name Ponder type check default false",
    "option name UCI_Chess960 type check default false",
    "uciok",
};

// Takes the first line off the pipe, so that a test's next read sees the reply to its own command.
std::string banner(EngineProcess& engine) {
    std::string line;
    engine.read_line(line);
    return line;
}

TEST(CommandLoop, BannerNamesTheEngine) {
    EngineProcess engine;
    EXPECT_NE(banner(engine).find("Quillfen"), std::string::npos);
}

TEST(CommandLoop, UciReplyIsExactlyItsLines) {
    // The inputs cover surrounding spaces, an extra word and the carriage return left by a CRLF
    // line ending. Each gets a new process, so no reply can come from an earlier input.
    for (const char* text : {"uci", "   uci   ", "uci x", "uci\r"}) {
        EngineProcess engine;
        banner(engine);
        engine.send_line(text);
        EXPECT_EQ(engine.read_until("uciok"), UCI_REPLY) << "input: " << text;
        // Works as a fence: a stray line after "uciok" would be read here in place of "readyok".
        engine.send_line("isready");
        std::string line;
        ASSERT_TRUE(engine.read_line(line));
        EXPECT_EQ(line, "readyok") << "nothing may follow uciok; input: " << text;
    }
}

TEST(CommandLoop, UnknownLinesAreDroppedSilently) {
    EngineProcess engine;
    banner(engine);
    // Case matters, a tab is an ordinary character, empty lines are dropped.
    for (const char* text : {"UCI", "Quit", "\t", "", "    ", "stop", "hello world", "isreadyx"})
        engine.send_line(text);
    // Any answer to the lines above would arrive first and fail the comparison. The extra word
    // also shows that only the first one selects the command.
    engine.send_line("isready now");
    std::string line;
    ASSERT_TRUE(engine.read_line(line));
    EXPECT_EQ(line, "readyok");
}

TEST(CommandLoop, QuitAndEndOfInputEndTheProcess) {
    {
        EngineProcess engine;
        engine.send_line("quit");
        engine.send_line("isready");
        EXPECT_EQ(engine.wait_exit(), 0);
        // The banner was not read in this block, so the test searches the remaining output instead
        // of expecting it to be empty.
        EXPECT_EQ(engine.drain(0.2).find("readyok"), std::string::npos);
    }
    {
        EngineProcess engine;
        engine.send("isready");  // no line feed before the end of input
        engine.close_input();
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

TEST(CommandLoop, LongLinesAreHandled) {
    EngineProcess engine;
    banner(engine);
    engine.send_line(std::string(1 << 20, 'x'));
    // 200007 characters that must shrink to the 7 of "isready".
    engine.send_line(std::string(100000, ' ') + "isready" + std::string(100000, ' '));
    std::string line;
    ASSERT_TRUE(engine.read_line(line));
    EXPECT_EQ(line, "readyok");
}

TEST(NormalizeCommandLine, CollapsesAndTrimsSpacesOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"   uci   ", "uci"}, {"go  depth   3", "go depth 3"},
        {"    ", ""},         {"", ""},
        {" a ", "a"},         {"\t", "\t"},
        {"a\t b", "a\t b"},   {"position  startpos  moves e2e4 ", "position startpos moves e2e4"},
    };
    for (const auto& [input, expected] : cases) {
        // Normalisation edits its argument in place, so it gets a copy and the failure message can
        // still show the input.
        std::string line = input;
        normalize_command_line(line);
        EXPECT_EQ(line, expected) << "input: '" << input << "'";
    }
}

}  // namespace
