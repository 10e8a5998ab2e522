#include "tools/output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "core/clock.h"
#include "core/splitmix64.h"

namespace output {

namespace {

// Links are followed at most this deep (the kernel's own limit is 40).
constexpr int MAX_LINK_DEPTH = 40;
// The temporary file's name is NAME plus this and six random characters;
// a NAME this long or longer is cut, so that the whole stays a valid name.
constexpr const char* TEMPORARY_MARK = ".tmp-";
constexpr size_t MAX_NAME_KEPT = 200;

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `path` with every symbolic link along its last component followed; the
// path itself when it is no link or does not exist. False (errno set) for
// a chain of links too long or one that cannot be read.
bool resolve_links(const std::string& path, std::string& resolved) {
    resolved = path;
    for (int depth = 0;; ++depth) {
        struct stat st;
        if (lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        if (depth == MAX_LINK_DEPTH) {
            errno = ELOOP;
            return false;
        }
        std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(resolved.c_str(), link.data(), link.size());
        if (length < 0) return false;
        link.resize(size_t(length));
        resolved = !link.empty() && link[0] == '/' ? link : folder_of(resolved) + "/" + link;
    }
}

// Creates a new file beside `target` with a name no other file has, with
// the permissions a new file gets (0666 less the umask); -1 with errno set
// when the folder takes no new file.
int create_temporary(const std::string& target, std::string& temporary) {
    static uint64_t counter = 0;
    const std::string base =
        folder_of(target) + "/" + file_name_of(target).substr(0, MAX_NAME_KEPT) + TEMPORARY_MARK;
    // Names differ between processes (the pid), runs (the clock) and the
    // files of one run (the counter).
    SplitMix64 random{uint64_t(getpid()) << 32 ^ uint64_t(now_ns()) ^ ++counter};
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 6; ++i) suffix.push_back(LETTERS[random.next() % 62]);
        temporary = base + suffix;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::string reason(int error_number) { return std::strerror(error_number); }

// Set once an OutputFile on standard output has failed: the program prints
// that failure itself, and finish_standard_output does not print it again.
bool standard_output_failure_kept = false;

}  // namespace

std::string check_writable(const std::string& path) {
    if (path.empty()) return "the file name is empty";
    std::string target;
    if (!resolve_links(path, target)) return "cannot write " + path + ": " + reason(errno);
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return path + " is a folder, not a file";
        if (S_ISSOCK(st.st_mode)) return "cannot write " + path + ": it is a socket";
        // An existing file is only asked about, so that it is neither
        // truncated nor, if it is a FIFO, opened.
        if (access(target.c_str(), W_OK) != 0) return "cannot write " + path + ": " + reason(errno);
        if (!S_ISREG(st.st_mode)) return "";
    }
    const std::string folder = folder_of(target);
    struct stat folder_st;
    if (stat(folder.c_str(), &folder_st) != 0 || !S_ISDIR(folder_st.st_mode))
        return "cannot write " + path + ": there is no folder " + folder;
    // The folder must take the temporary file: try now rather than after the work.
    std::string probe;
    const int fd = create_temporary(target, probe);
    if (fd < 0) return "cannot write " + path + ": " + reason(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return "";
}

bool written_in_place(const std::string& path) {
    std::string target;
    struct stat st;
    return resolve_links(path, target) && stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}

bool OutputFile::fail(int error_number) {
    if (error_text.empty()) error_text = "cannot write " + name + ": " + reason(error_number);
    if (mode == Mode::standard_output) standard_output_failure_kept = true;
    return false;
}

bool OutputFile::open(const std::string& path) {
    abandon();
    name = path;
    temporary.clear();
    error_text.clear();
    if (!resolve_links(path, target)) return fail(errno);
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
    int fd = -1;
    if (exists && !S_ISREG(st.st_mode)) {
        mode = Mode::in_place;
        fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    } else {
        mode = Mode::temporary_file;
        fd = create_temporary(target, temporary);
        // The new file takes the place of the old one with its permissions.
        if (fd >= 0 && exists) fchmod(fd, st.st_mode & 07777);
    }
    if (fd < 0) {
        temporary.clear();
        return fail(errno);
    }
    file = fdopen(fd, "wb");
    if (!file) {
        const int error_number = errno;
        ::close(fd);
        if (mode == Mode::temporary_file) ::unlink(temporary.c_str());
        temporary.clear();
        return fail(error_number);
    }
    return true;
}

bool OutputFile::open_to_append(const std::string& path) {
    abandon();
    name = target = path;
    temporary.clear();
    error_text.clear();
    mode = Mode::append;
    file = std::fopen(path.c_str(), "ab");
    return file ? true : fail(errno);
}

void OutputFile::open_standard_output() {
    abandon();
    name = "standard output";
    target.clear();
    temporary.clear();
    error_text.clear();
    mode = Mode::standard_output;
    file = stdout;
}

bool OutputFile::write(const void* data, size_t size) {
    if (!file || failed()) return false;
    if (size > 0 && std::fwrite(data, 1, size, file) != size) return fail(errno);
    return true;
}

bool OutputFile::print(const char* format, ...) {
    if (!file || failed()) return false;
    va_list values;
    va_start(values, format);
    const int written = std::vfprintf(file, format, values);
    va_end(values);
    return written >= 0 ? true : fail(errno);
}

bool OutputFile::flush() {
    if (!file || failed()) return false;
    return std::fflush(file) == 0 ? true : fail(errno);
}

bool OutputFile::commit() {
    if (!file) return !failed();
    if (!failed() && std::fflush(file) != 0) fail(errno);
    if (mode == Mode::standard_output) {
        file = nullptr;
        return !failed();
    }
    // A device or a FIFO has nothing to sync.
    if (!failed() && mode != Mode::in_place && fsync(fileno(file)) != 0) fail(errno);
    if (std::fclose(file) != 0) fail(errno);
    file = nullptr;
    if (mode != Mode::temporary_file) return !failed();
    if (!failed() && std::rename(temporary.c_str(), target.c_str()) != 0) fail(errno);
    if (failed()) {
        ::unlink(temporary.c_str());
    } else {
        // The rename itself reaches the disk with its folder.
        const int folder = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) fsync(folder), ::close(folder);
    }
    temporary.clear();
    return !failed();
}

void OutputFile::abandon() {
    if (!file) return;
    if (mode == Mode::standard_output) {
        std::fflush(file);
        file = nullptr;
        return;
    }
    std::fclose(file);
    file = nullptr;
    if (mode == Mode::temporary_file) ::unlink(temporary.c_str());
    temporary.clear();
}

int finish_standard_output(int status, const char* prefix) {
    // A failed write sets the stream's error flag for good; the flush finds
    // what is still buffered.
    errno = 0;
    const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written) return status;
    if (standard_output_failure_kept) return status == 0 ? 1 : status;  // already reported
    const int error_number = errno;
    std::fprintf(stderr, "%s: cannot write standard output%s%s\n", prefix, error_number ? ": " : "",
                 error_number ? std::strerror(error_number) : "");
    return 1;
}

}  // namespace output
