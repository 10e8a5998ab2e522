// The command loop: reads lines, normalises them and dispatches on the first word.
#pragma once

#include <istream>
#include <string>

void normalize_command_line(std::string& line);

// Runs until "quit", end of input or a read failure.
void command_loop(std::istream& input);
