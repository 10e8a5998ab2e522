// trainer: trains the engine's network from self-play game files, exports
// it to the engine's parameter block, evaluates it on positions and
// measures its own speed. See tools/trainer/README.md. The command line is
// read in command_line.cpp, the training loop runs in training_loop.cpp and
// the other commands in commands.cpp.
#include <cstdio>
#include <exception>
#include <string>

#include "core/startup.h"
#include "tools/output/output_file.h"
#include "tools/trainer/command_line.h"
#include "tools/trainer/commands.h"
#include "tools/trainer/training_loop.h"

using namespace trainer;

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // keep results and progress lines in order
    Options o;
    const std::string command = read_command_line(argc, argv, o);
    initialise_core();
    int status = 1;
    try {
        status = command == "train"    ? run_train(o)
                 : command == "export" ? run_export(o)
                 : command == "loss"   ? run_loss(o)
                 : command == "eval"   ? run_eval(o)
                                       : run_bench(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    // The losses, evaluations and speeds are the output of most commands.
    return output::finish_standard_output(status);
}
