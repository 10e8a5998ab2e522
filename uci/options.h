// "ucinewgame" and "setoption".
#pragma once

#include <string>

void handle_ucinewgame();
void handle_setoption(const std::string& line);
