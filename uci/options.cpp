#include "uci/options.h"

void handle_ucinewgame() {}
void handle_setoption(const std::string&) {}
