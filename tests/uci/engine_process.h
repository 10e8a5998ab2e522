// Runs the built engine as a child process and talks to it through pipes,
// the way a GUI does (tests/child_process.h).
#pragma once

#include <string>
#include <vector>

#include "tests/child_process.h"

class EngineProcess : public ChildProcess {
public:
    // The engine started with these command-line arguments (none by default).
    explicit EngineProcess(const std::vector<std::string>& arguments = {})
        : ChildProcess(engine_command(arguments)) {}

private:
    static std::vector<std::string> engine_command(const std::vector<std::string>& arguments) {
        std::vector<std::string> words = {QUILLFEN_BINARY};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    }
};
