// The output files of the tools, written so that a failure never passes for
// success and never costs what was there before:
//   - A regular file, or a name not taken yet, is written to a temporary
//     file in the same folder ("NAME.tmp-XXXXXX"), which commit() flushes,
//     syncs to disk, closes and renames over NAME, checking each step. On
//     any failure, and when the program drops the output, the temporary
//     file is removed and NAME is left as it was. A symbolic link is
//     followed: the file it points to is replaced, the link stays.
//   - Anything else that exists (a device such as /dev/null, a FIFO, or a
//     link to one) is written in place: opened without being created or
//     truncated, and never removed or replaced.
//   - Standard output is checked the same way (open_standard_output, or
//     finish_standard_output for a program that prints to it directly).
// A failure is kept as one text, "cannot write NAME: <reason>", for the one
// error line the program prints.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace output {

// "" when `path` can be written as above, otherwise why not, in the words
// of the command-line checks (which run it before any work): the name is
// empty, it is a folder, its folder does not exist or takes no new file
// (read-only, /proc), it is a socket, or it exists and may not be written.
std::string check_writable(const std::string& path);

// Whether `path` names something that exists and is neither a regular file
// nor a folder, after following links: such a target is written in place.
bool written_in_place(const std::string& path);

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // An output that was not committed is dropped (see abandon()).
    ~OutputFile() { abandon(); }

    // Starts writing `path` as described at the top; false (error() says
    // why) when it cannot be opened.
    bool open(const std::string& path);
    // Adds to the end of `path` in place (created when missing): what the
    // file held stays, whatever happens to the new bytes.
    bool open_to_append(const std::string& path);
    // Standard output, named "standard output" in error(): commit() flushes
    // it, abandon() leaves it as it is; it is never closed.
    void open_standard_output();

    // Each returns false once anything has failed; the first failure is
    // kept in error() and later writes are dropped.
    bool write(const void* data, size_t size);
    bool print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Hands what is buffered to the file (not synced).
    bool flush();
    // Finishes the output: flushed, synced (a regular file), closed and,
    // for a temporary file, renamed into place. False, with error(), when
    // any step or any earlier write failed; the temporary file is then gone.
    bool commit();
    // Drops the output: a temporary file is removed, a target written in
    // place keeps what it got. Does nothing after commit().
    void abandon();

    bool is_open() const { return file != nullptr; }
    bool failed() const { return !error_text.empty(); }
    const std::string& error() const { return error_text; }
    const std::string& path() const { return name; }
    // The temporary file being written ("" when writing in place).
    const std::string& temporary_path() const { return temporary; }

private:
    enum class Mode { temporary_file, in_place, append, standard_output };
    bool fail(int error_number);

    std::FILE* file = nullptr;
    Mode mode = Mode::temporary_file;
    std::string name;  // as given
    std::string target;  // `name` with its links resolved: what the temporary file replaces
    std::string temporary;
    std::string error_text;
};

// Ends a program's use of standard output: flushes it and, when anything
// written there was lost (a full disk, /dev/full, a closed pipe), prints
// "<prefix>: cannot write standard output: <reason>" on stderr (without the
// reason when the failed write is long past: a line-buffered stream fails
// line by line) and returns 1;
// otherwise returns `status`. A failure that an OutputFile on standard
// output met first is the program's to report: it is not printed again.
int finish_standard_output(int status, const char* prefix = "error");

}  // namespace output
