// Entry point. The engine ignores its command-line arguments.
#include <iostream>

#include "uci/command_loop.h"
#include "uci/startup.h"

int main() {
    initialise_engine();
    std::cout << "Quillfen, a UCI chess engine with NNUE evaluation" << std::endl;
    set_start_position();
    command_loop(std::cin);
    release_engine();
    return 0;
}
