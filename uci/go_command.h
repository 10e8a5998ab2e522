// The "go" command and the control of the search thread.
#pragma once

#include <string>

void handle_go(const std::string& line);

// True from the moment "go" starts a search until its timer has fired.
bool search_is_running();

// "stop" while a search runs.
void stop_search();

// Blocks until a search thread whose timer has fired has finished its output,
// so that a command changing shared state never overlaps it.
void wait_for_finishing_search();

// At "quit" or end of input: stops a running search and waits until neither
// the search nor the timer thread can touch shared state any more.
void end_search_for_quit();
