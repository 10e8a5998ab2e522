// trainer: trains the engine's network from self-play game files, exports
// it to the engine's parameter block, evaluates it on positions and
// measures its own speed. See tools/trainer/README.md. The command line is
// read in command_line.cpp, the training loop runs in training_loop.cpp and
// the other commands in commands.cpp.
#include <cstdio>
#include <exception>
#include <string>

#include "core/startup.h"
#include "tools/trainer/command_line.h"
#include "tools/trainer/commands.h"
#include "tools/trainer/training_loop.h"

using namespace trainer;

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // keep results and progress lines in order
    Options o;
    const std::string command = read_command_line(argc, argv, o);
    initialise_core();
    try {
        if (command == "train") return run_train(o);
        if (command == "export") return run_export(o);
        if (command == "loss") return run_loss(o);
        if (command == "eval") return run_eval(o);
        return run_bench(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
