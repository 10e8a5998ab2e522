// Conversation helpers on top of EngineProcess: start an engine past its
// banner, and send commands followed by "isready" to collect every line they
// produced (the "readyok" marks the end of their output).
#pragma once

#include <string>
#include <vector>

#include "tests/uci/engine_process.h"

// Reads and drops the banner, so that the next line read is a reply.
inline void skip_banner(EngineProcess& engine) {
    std::string line;
    engine.read_line(line);
}

// The output of the commands, without the final "readyok".
inline std::vector<std::string> converse(EngineProcess& engine,
                                         const std::vector<std::string>& commands,
                                         double timeout_s = 60) {
    for (const std::string& command : commands) engine.send_line(command);
    engine.send_line("isready");
    std::vector<std::string> lines = engine.read_until("readyok", timeout_s);
    lines.pop_back();
    return lines;
}

// The FEN that "d" shows after the commands.
inline std::string fen_after(EngineProcess& engine, const std::vector<std::string>& commands) {
    std::vector<std::string> all = commands;
    all.push_back("d");
    std::vector<std::string> lines = converse(engine, all);
    for (const std::string& line : lines)
        if (line.rfind("FEN: ", 0) == 0) return line.substr(5);
    return "<no FEN line>";
}
