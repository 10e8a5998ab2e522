// A text file read line by line, plain or compressed with bzip2 (told by its
// first bytes, "BZh", not by its name: match runners and their servers name
// files as they like). A compressed file is read through the bzip2 program
// (`bzip2 -dc -- FILE`, started without a shell, its messages dropped), so
// the tools link no compression library.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace datafile {

class TextInput {
public:
    TextInput() = default;
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;
    ~TextInput() { close(); }

    // False, with the reason in error(), when the file cannot be read or
    // bzip2 cannot be started.
    bool open(const std::string& path);
    // The next line without its line feed (and carriage return); false at
    // the end of the text.
    bool read_line(std::string& line);
    // Ends the reading; false, with the reason in error(), when bzip2
    // reported a damaged file after the text was read to its end.
    bool close();

    bool compressed() const { return child > 0; }
    const std::string& error() const { return error_text; }

private:
    std::FILE* file = nullptr;
    pid_t child = -1;
    bool at_end = false;
    char* buffer = nullptr;
    size_t capacity = 0;
    std::string name, error_text;
};

}  // namespace datafile
