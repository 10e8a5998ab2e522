// The command loop: reads lines, normalises them and dispatches on the first
// word. The program's arguments, when it has any, take the place of the input.
#pragma once

#include <istream>
#include <string>
#include <vector>

void normalize_command_line(std::string& line);

// Runs until "quit", end of input or a read failure.
void command_loop(std::istream& input);

// Runs each argument as one command line, in order, until the last or a
// "quit"; standard input is not read. Each argument's work is done before the
// next one is taken: a search started by "go" runs to its limit (one that
// only "stop" ends, such as "go infinite", never ends).
void run_command_arguments(const std::vector<std::string>& arguments);
