// Runs the built engine as a child process and talks to it through pipes,
// the way a GUI does.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

class EngineProcess {
public:
    // The engine started with these command-line arguments (none by default).
    explicit EngineProcess(const std::vector<std::string>& arguments = {}) {
        std::vector<char*> argv = {const_cast<char*>(QUILLFEN_BINARY)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[1]);
            close(from_child[0]);
            execv(QUILLFEN_BINARY, argv.data());
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        in_ = to_child[1];
        out_ = from_child[0];
        signal(SIGPIPE, SIG_IGN);
    }

    ~EngineProcess() {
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

    // The next line of output, or nullopt-like empty + false on timeout / end.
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

    // Output that arrives within `seconds` (used to show that nothing arrives).
    std::string drain(double seconds) {
        std::string line, all;
        while (read_line(line, seconds)) all += line + "\n";
        return all;
    }

    // Waits for the process to end; returns its exit code, or -1 on timeout.
    int wait_exit(double timeout_s = 30) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
