// Entry point. Without arguments the engine reads its commands from standard
// input; with arguments each one is a command line (`quillfen bench`,
// `quillfen "position startpos moves e2e4" eval`), run in order, and the
// engine ends after the last, as testing frameworks expect.
#include <iostream>
#include <string>
#include <vector>

#include "uci/command_loop.h"
#include "uci/startup.h"

int main(int argc, char** argv) {
    initialise_engine();
    std::cout << "Quillfen, a UCI chess engine with NNUE evaluation" << std::endl;
    set_start_position();
    if (argc > 1)
        run_command_arguments(std::vector<std::string>(argv + 1, argv + argc));
    else
        command_loop(std::cin);
    release_engine();
    return 0;
}
