// The engine's standard output: every line the protocol writes goes out
// whole through write_line, so that the lines of the search thread and
// those of the command loop ("readyok" while a search runs) never mix.
#pragma once

#include <string>

// Writes `line` and a line end to std::cout and flushes it, holding the
// output lock.
void write_line(const std::string& line);
