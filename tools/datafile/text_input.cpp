/*
 * Reads lines through one FILE pointer, which stands either for the file itself or for a pipe from
 * a bzip2 child. Opening picks between them by the first three bytes; closing waits for the child
 * and judges its exit status only if reading had reached the end. To learn of a damaged archive, a
 * caller must therefore read until read_line returns false and then check close().
 */
#include "tools/datafile/text_input.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace datafile {

namespace {

constexpr char BZIP2_SIGNATURE[3] = {'B', 'Z', 'h'};

}  // namespace

bool TextInput::open(const std::string& path) {
    close();
    name = path;
    error_text.clear();
    at_end = false;
    file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error_text = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    char start[3] = {};
    // A file shorter than three bytes fails the count test and is read as plain text.
    const bool bzip2 = std::fread(start, 1, 3, file) == 3 && std::memcmp(start, BZIP2_SIGNATURE, 3) == 0;
    if (!bzip2) {
        std::rewind(file);
        return true;
    }
    std::fclose(file);
    file = nullptr;

    int ends[2];
    // Close-on-exec keeps the original pipe ends out of bzip2; the copy that dup2 puts on its
    // standard output does not inherit the flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error_text = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string words[] = {"bzip2", "-dc", "--", path};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), nullptr};
    const int failure = posix_spawnp(&child, "bzip2", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // posix_spawnp returns the error number instead of setting errno.
    if (failure != 0) {
        ::close(ends[0]);
        child = -1;
        error_text = "cannot start bzip2 to read " + path + ": " + std::strerror(failure);
        return false;
    }
    file = ::fdopen(ends[0], "r");
    return true;
}

bool TextInput::read_line(std::string& line) {
    if (!file || at_end) return false;
    const ssize_t length = ::getline(&buffer, &capacity, file);
    // A negative length means a read error as well as the end; close() tells them apart with
    // ferror.
    if (length < 0) {
        at_end = true;
        return false;
    }
    line.assign(buffer, size_t(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool TextInput::close() {
    bool ok = true;
    if (file) {
        if (std::ferror(file)) {
            error_text = "cannot read " + name;
            ok = false;
        }
        // Closed before the wait: a bzip2 still blocked on a full pipe would otherwise never exit.
        std::fclose(file);
        file = nullptr;
    }
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // Stopped before the end, bzip2 dies of the closed pipe: no fault.
        if (at_end && ok && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            error_text = "bzip2 cannot decompress " + name + " (damaged or truncated)";
            ok = false;
        }
        child = -1;
    }
    std::free(buffer);
    buffer = nullptr;
    capacity = 0;
    return ok;
}

}  // namespace datafile
