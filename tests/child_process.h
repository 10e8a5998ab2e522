// Running the built programs as child processes, without a shell, the way a
// user or a GUI runs them: run_program starts a program and waits for it,
// collecting what it writes; ChildProcess keeps a program running and talks
// to it line by line through pipes (tests/uci/engine_process.h starts the
// engine that way). Every test that starts a program goes through here.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace child_process_detail {

// Starts words[0] with `words` as its argument vector. Its standard input,
// output and error are the descriptors `in`, `out` and `err` (-1: this
// process's own), and it runs in `folder` ("": this process's folder);
// `prepare`, when given, runs in the child just before the program starts
// (limits, environment, a descriptor pointed elsewhere). The descriptors
// opened here for children are close-on-exec, so that no child holds
// another child's pipe open. -1 when no process could be started; a
// program that cannot be run exits with status 127.
inline pid_t start(const std::vector<std::string>& words, int in, int out, int err,
                   const std::string& folder = "", const std::function<void()>& prepare = {}) {
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& word : copy) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (in >= 0) dup2(in, 0);
        if (out >= 0) dup2(out, 1);
        if (err >= 0) dup2(err, 2);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        if (prepare) prepare();
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The exit status of a wait status, 128 + the signal for a killed process.
inline int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace child_process_detail

struct ProgramOutcome {
    bool exited = false;  // false: ended by a signal (the time limit's too), or never started
    int status = -1;  // the exit status, when it exited
    std::string out, err;
};

// Runs words[0] with the arguments words[1...], its standard input empty,
// in `folder` when one is given, and collects its standard output and error.
// A program still running after `kill_after_seconds` (0: no limit) is
// killed: the limit only keeps a broken program from hanging the test, it
// is never what a test checks. Output that the program's own children write
// after it has ended is not waited for. `prepare` runs in the child before
// the program starts (see child_process_detail::start).
inline ProgramOutcome run_program(const std::vector<std::string>& words, const std::string& folder = "",
                                  double kill_after_seconds = 0, const std::function<void()>& prepare = {}) {
    ProgramOutcome outcome;
    int out_pipe[2], err_pipe[2];
    const int empty_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (empty_input < 0) return outcome;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(empty_input);
        return outcome;
    }
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(empty_input);
        close(out_pipe[0]);
        close(out_pipe[1]);
        return outcome;
    }
    const pid_t pid =
        child_process_detail::start(words, empty_input, out_pipe[1], err_pipe[1], folder, prepare);
    close(empty_input);
    close(out_pipe[1]);
    close(err_pipe[1]);

    pollfd pipes[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* text[2] = {&outcome.out, &outcome.err};
    for (pollfd& p : pipes) fcntl(p.fd, F_SETFL, O_NONBLOCK);
    // Appends what the pipes hold now; a pipe at its end is closed and left
    // out of the poll (a negative descriptor).
    auto read_pipes = [&] {
        for (int i = 0; i < 2; ++i) {
            while (pipes[i].fd >= 0) {
                char chunk[4096];
                const ssize_t n = read(pipes[i].fd, chunk, sizeof chunk);
                if (n > 0) {
                    text[i]->append(chunk, size_t(n));
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else if (n < 0 && errno == EAGAIN) {
                    break;
                } else {
                    close(pipes[i].fd);
                    pipes[i].fd = -1;
                }
            }
        }
    };

    if (pid > 0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(kill_after_seconds);
        bool killed = false;
        int status = 0;
        // The pipes are read while the program runs, so that it never blocks
        // on a full pipe, and its end is watched for between reads.
        for (;;) {
            if (poll(pipes, 2, 10) > 0) read_pipes();
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            if (kill_after_seconds > 0 && !killed && std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                killed = true;
            }
        }
        outcome.exited = WIFEXITED(status);
        outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
    }
    read_pipes();
    for (pollfd& p : pipes)
        if (p.fd >= 0) close(p.fd);
    return outcome;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A program that keeps running while the test writes to its standard input
// and reads its standard output line by line; its standard error is the
// test's own. Killed at the end unless it has been seen to exit.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& words) {
        // A program that has exited must not end the test with SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        int to_child[2], from_child[2];
        if (pipe2(to_child, O_CLOEXEC) != 0) return;
        if (pipe2(from_child, O_CLOEXEC) != 0) {
            close(to_child[0]);
            close(to_child[1]);
            return;
        }
        pid_ = child_process_detail::start(words, to_child[0], from_child[1], -1);
        close(to_child[0]);
        close(from_child[1]);
        in_ = to_child[1];
        out_ = from_child[0];
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    ~ChildProcess() {
        close_input();
        if (out_ >= 0) close(out_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void send(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(in_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += size_t(n);
        }
    }
    void send_line(const std::string& line) { send(line + "\n"); }

    void close_input() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }

    // The next line of output; false when none came within the timeout or
    // the output has ended.
    bool read_line(std::string& line, double timeout_s = 30) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
        for (;;) {
            size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd pfd{out_, POLLIN, 0};
            if (poll(&pfd, 1, int(left.count())) <= 0) continue;
            char chunk[4096];
            ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, size_t(n));
        }
    }

    // Lines up to and including the first one that starts with `prefix`.
    std::vector<std::string> read_until(const std::string& prefix, double timeout_s = 30) {
        std::vector<std::string> lines;
        std::string line;
        while (read_line(line, timeout_s)) {
            lines.push_back(line);
            if (line.rfind(prefix, 0) == 0) return lines;
        }
        lines.push_back("<no line starting with '" + prefix + "'>");
        return lines;
    }

    // Output that arrives within `seconds` (used to show that nothing
    // arrives): the whole wait, however many lines come in it.
    std::string drain(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        std::string line, all;
        for (;;) {
            const double left =
                std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0 || !read_line(line, left)) return all;
            all += line + "\n";
        }
    }

    // Waits for the process to end; returns its exit code, or -1 on timeout.
    int wait_exit(double timeout_s = 30) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                reaped_ = true;
                return child_process_detail::exit_code(status);
            }
            usleep(2000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    bool reaped_ = false;
    std::string buffer_;
};
