#include "uci/go_command.h"

void handle_go(const std::string&) {}
bool search_is_running() { return false; }
void stop_search() {}
void wait_for_finishing_search() {}
void end_search_for_quit() {}
