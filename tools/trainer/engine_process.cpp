#include "tools/trainer/engine_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/datafile/game_format.h"

extern char** environ;

namespace trainer {

namespace {

// One line of the engine's output without its line end; false at the end
// of the output.
bool read_line(std::FILE* in, std::string& line) {
    line.clear();
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n') return true;
        if (c != '\r') line.push_back(char(c));
    }
    return !line.empty();
}

// Whether two FEN texts hold the same board and side to move (the clocks,
// castling rights and en-passant square may be written differently).
bool same_board(const std::string& a, const std::string& b) {
    datafile::PackedBoard x, y;
    return datafile::fen_to_packed(a, x) && datafile::fen_to_packed(b, y) && x.occupied == y.occupied &&
           std::memcmp(x.nibbles, y.nibbles, sizeof x.nibbles) == 0 && x.side_to_move == y.side_to_move;
}

// The engine's process and the two ends of its pipes.
struct Child {
    pid_t pid = -1;
    std::FILE* to = nullptr;  // its standard input
    std::FILE* from = nullptr;  // its standard output

    // Closes its input (an engine ends at the end of its input, as at
    // "quit"), drains its output and waits for it.
    void finish() {
        if (to) std::fclose(to);
        if (from) {
            while (std::fgetc(from) != EOF) {
            }
            std::fclose(from);
        }
        if (pid > 0) waitpid(pid, nullptr, 0);
        to = from = nullptr;
        pid = -1;
    }
};

bool start(const std::string& engine, Child& child, std::string& error) {
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(input[0]), close(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::string program = engine;
    char* argv[] = {program.data(), nullptr};
    const int failure = posix_spawn(&child.pid, engine.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    if (failure != 0) {
        error = "cannot start " + engine + ": " + std::strerror(failure);
        close(input[1]);
        close(output[0]);
        child.pid = -1;
        return false;
    }
    child.to = fdopen(input[1], "w");
    child.from = fdopen(output[0], "r");
    return true;
}

}  // namespace

bool engine_evaluations(const std::string& engine, const std::vector<std::string>& fens,
                        std::vector<EngineAnswer>& answers, std::string& error) {
    answers.assign(fens.size(), EngineAnswer{});
    // An engine that ends early closes the pipe: a write must then fail
    // with an error instead of ending the trainer.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);

    Child child;
    bool ok = start(engine, child, error);
    for (size_t i = 0; ok && i < fens.size(); ++i) {
        const std::string& fen = fens[i];
        if (fen.find_first_of("\r\n") != std::string::npos) continue;
        std::fprintf(child.to, "position startpos\nposition fen %s\nd\neval\nisready\n", fen.c_str());
        if (std::fflush(child.to) != 0) {
            error = engine + " ended before answering position " + std::to_string(i + 1);
            ok = false;
            break;
        }
        std::string line, board;
        int value = 0;
        bool evaluated = false, ready = false;
        while (read_line(child.from, line)) {
            if (line == "readyok") {
                ready = true;
                break;
            }
            if (line.rfind("FEN: ", 0) == 0) board = line.substr(5);
            if (std::sscanf(line.c_str(), "NNUE evaluation: %d", &value) == 1) evaluated = true;
        }
        if (!ready) {
            error = engine + " ended before answering position " + std::to_string(i + 1);
            ok = false;
            break;
        }
        answers[i] = {evaluated && same_board(board, fen), value};
    }
    if (ok) std::fputs("quit\n", child.to);
    child.finish();
    sigaction(SIGPIPE, &previous, nullptr);
    return ok;
}

}  // namespace trainer
