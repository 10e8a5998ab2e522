// The command-line reader shared by the tools and the benchmarks.
//
// A program declares its options (each with the variable that receives its
// value and the range the value must lie in) and its positional words, then
// parses argv. Whatever the reader cannot take ends the program with one
// line on stderr, "<program>: <what>", that names the argument, and exit
// status 2, before the program has done any work:
//   - an unknown option, or a word where none is expected;
//   - an option without its value (a value never starts with "--");
//   - a number that is not wholly a number ("12x", "", "1e3" for a count),
//     or that lies outside its range (a negative count, a zero batch size);
//   - a required option that is missing;
//   - an input file that is missing, cannot be read or is no regular file,
//     an output file in a folder that does not exist or takes no new file
//     (the require_* checks below).
// "--help" or "-h" anywhere prints the help text on stdout and exits with 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace arguments {

// Ends the program: "<program>: <message>" on stderr, exit status 2. The
// program name is that of the last Parser constructed.
[[noreturn]] void fail(const std::string& message);

// Reads the whole text as a decimal integer in [min, max] into `bits` (the
// value's two's-complement bits, ready to be cast to the target type).
// Returns "" when it could, otherwise the reason, which quotes the text.
std::string read_integer(std::string_view text, int64_t min, uint64_t max, uint64_t& bits);

// The range of a real-valued option; an open end excludes its bound
// (a learning rate is above 0, a share held out is below 1).
struct RealRange {
    double low = -std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::max();
    bool low_open = false;
    bool high_open = false;
};

// Reads the whole text as a finite decimal number in the range (no "nan",
// "inf", leading space or trailing characters). Returns "" or the reason.
std::string read_real(std::string_view text, const RealRange& range, double& value);

// Input checks, each ending the program with a line that names the argument
// `what` and the path when the path does not do.
// A regular file that exists and can be opened for reading (a folder, a
// device or a FIFO is not one).
void require_input_file(const std::string& what, const std::string& path);
// A regular file as above, or a folder that can be listed (data paths).
void require_input_path(const std::string& what, const std::string& path);
// A file that can be written as the tools write their output
// (output::check_writable, tools/output/output_file.h): not a folder, in
// an existing folder that takes a new file (one is created to find out,
// and removed again), or an existing device or FIFO that may be written.
void require_output_file(const std::string& what, const std::string& path);

class Parser {
public:
    // `program` starts every error line; `help` is printed for --help.
    Parser(std::string program, std::string help);

    // Options. A one-value option given twice keeps its last value.
    void flag(const std::string& name, bool& target);
    void text(const std::string& name, std::string& target);
    // One or more values: the words up to the next one that starts with "--".
    void texts(const std::string& name, std::vector<std::string>& target);
    // One value per use; the option may be given any number of times.
    void each(const std::string& name, std::vector<std::string>& target);
    template <typename T> void integer(const std::string& name, T& target, std::type_identity_t<T> min,
                                       std::type_identity_t<T> max = std::numeric_limits<T>::max()) {
        add_option(name, Kind::one, integer_store(name, target, min, max));
    }
    template <typename T> void real(const std::string& name, T& target, RealRange range) {
        add_option(name, Kind::one, [name, &target, range](const std::string& value) {
            double read = 0;
            const std::string problem = read_real(value, range, read);
            if (!problem.empty()) fail(name + ": " + problem);
            // A value the target type cannot hold ("1e300" for a float
            // becomes infinite, "1e-300" becomes 0) is refused too.
            const T stored = T(read);
            if (!std::isfinite(stored) || (read != 0 && stored == 0))
                fail(name + ": '" + value + "' is out of range");
            target = stored;
        });
    }
    // The named options must be given (checked at the end of parse()).
    void require(std::initializer_list<const char*> names);

    // Positional words, filled in the order declared; words left over are
    // an error. `name` stands for the word in error lines.
    void positional_text(const std::string& name, std::string& target, bool required);
    // Every remaining positional word; at least one.
    void positional_texts(const std::string& name, std::vector<std::string>& target);
    template <typename T>
    void positional_integer(const std::string& name, T& target, std::type_identity_t<T> min,
                            std::type_identity_t<T> max = std::numeric_limits<T>::max()) {
        positionals.push_back({name, integer_store(name, target, min, max), false, false});
    }

    // For programs with commands: argv[1] must be one of `commands` (or a
    // request for help). Returns it; options are then parsed from argv[2].
    std::string command(int argc, char** argv, const std::vector<std::string>& commands);

    // Reads argv[first..argc - 1], storing every value as it goes.
    void parse(int argc, char** argv, int first = 1);

    // The options as given, each name followed by its values, in order.
    const std::vector<std::string>& given() const { return given_words; }
    bool seen(const std::string& name) const;

private:
    enum class Kind { flag, one, many, each };
    using Store = std::function<void(const std::string&)>;
    struct Option {
        std::string name;
        Kind kind;
        Store store;
    };
    struct Positional {
        std::string name;
        Store store;
        bool required;
        bool many;
    };

    template <typename T> static Store integer_store(const std::string& name, T& target, T min, T max) {
        static_assert(std::numeric_limits<T>::is_integer);
        return [name, &target, min, max](const std::string& value) {
            uint64_t bits = 0;
            const std::string problem = read_integer(value, int64_t(min), uint64_t(max), bits);
            if (!problem.empty()) fail(name + ": " + problem);
            target = T(bits);
        };
    }
    void add_option(const std::string& name, Kind kind, Store store);
    const Option* find(const std::string& name) const;

    std::string help;
    std::vector<Option> options;
    std::vector<Positional> positionals;
    std::vector<std::string> required_names;
    std::vector<std::string> given_words;
};

}  // namespace arguments
