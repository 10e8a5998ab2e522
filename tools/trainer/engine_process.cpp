#include "tools/trainer/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tools/datafile/game_format.h"

extern char** environ;

namespace trainer {

namespace {

// Whether two FEN texts hold the same board and side to move (the clocks,
// castling rights and en-passant square may be written differently).
bool same_board(const std::string& a, const std::string& b) {
    datafile::PackedBoard x, y;
    return datafile::fen_to_packed(a, x) && datafile::fen_to_packed(b, y) && x.occupied == y.occupied &&
           std::memcmp(x.nibbles, y.nibbles, sizeof x.nibbles) == 0 && x.side_to_move == y.side_to_move;
}

// "60 s", "2.5 s".
std::string seconds_text(std::chrono::milliseconds limit) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", double(limit.count()) / 1000);
    return text;
}

using Clock = std::chrono::steady_clock;

// The engine's process and the two ends of its pipes.
struct Child {
    pid_t pid = -1;
    std::FILE* to = nullptr;  // its standard input
    int from = -1;  // its standard output
    std::string pending;  // read from it, not yet handed out as lines
    bool at_end = false;

    // The next line of its output without its line end (carriage returns
    // dropped); false at the end of its output, or with `timed_out` set
    // when no line came before `deadline`.
    bool read_line(std::string& line, Clock::time_point deadline, bool& timed_out) {
        timed_out = false;
        for (;;) {
            const size_t end = pending.find('\n');
            if (end != std::string::npos || (at_end && !pending.empty())) {
                line.clear();
                for (size_t i = 0; i < std::min(end, pending.size()); ++i)
                    if (pending[i] != '\r') line.push_back(pending[i]);
                pending.erase(0, end == std::string::npos ? end : end + 1);
                return true;
            }
            if (at_end) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                timed_out = true;
                return false;
            }
            pollfd ready{from, POLLIN, 0};
            const int polled = poll(&ready, 1, int(std::min<int64_t>(left.count(), 1000)));
            if (polled < 0 && errno != EINTR) at_end = true;
            if (polled <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(from, buffer, sizeof buffer);
            if (got > 0)
                pending.append(buffer, size_t(got));
            else if (got == 0 || errno != EINTR)
                at_end = true;
        }
    }

    // Closes its input (an engine ends at the end of its input, as at
    // "quit"), reads its output to the end and waits for it; an engine
    // still running at `deadline` is killed.
    void finish(Clock::time_point deadline) {
        if (to) std::fclose(to);
        to = nullptr;
        std::string line;
        bool timed_out = false;
        while (from >= 0 && read_line(line, deadline, timed_out)) {
        }
        if (timed_out && pid > 0) kill(pid, SIGKILL);
        if (from >= 0) close(from);
        from = -1;
        if (pid > 0) waitpid(pid, nullptr, 0);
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
    child.from = output[0];
    return true;
}

}  // namespace

bool engine_evaluations(const std::string& engine, const std::vector<std::string>& fens,
                        std::vector<EngineAnswer>& answers, std::string& error,
                        std::chrono::milliseconds answer_limit) {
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
        const auto deadline = Clock::now() + answer_limit;
        std::string line, board;
        int value = 0;
        bool evaluated = false, ready = false, timed_out = false;
        while (child.read_line(line, deadline, timed_out)) {
            if (line == "readyok") {
                ready = true;
                break;
            }
            if (line.rfind("FEN: ", 0) == 0) board = line.substr(5);
            if (std::sscanf(line.c_str(), "NNUE evaluation: %d", &value) == 1) evaluated = true;
        }
        if (!ready) {
            error = engine + (timed_out ? " gave no answer to position " + std::to_string(i + 1) +
                                              " within " + seconds_text(answer_limit)
                                        : " ended before answering position " + std::to_string(i + 1));
            ok = false;
            break;
        }
        answers[i] = {evaluated && same_board(board, fen), value};
    }
    if (ok) std::fputs("quit\n", child.to);
    // A failed engine is not waited for; one that was asked to quit gets
    // the time of an answer to do so.
    child.finish(ok ? Clock::now() + answer_limit : Clock::now());
    sigaction(SIGPIPE, &previous, nullptr);
    return ok;
}

}  // namespace trainer
