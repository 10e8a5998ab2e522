/*
 * Turns argv into typed variables, or ends the program with one error line. Declaring an option or
 * a positional word stores a callback bound to the caller's variable; parse() then walks the
 * words, picks the callback by option name or by position, and hands it the text. Number callbacks
 * use read_integer and read_real, which return a reason as text, and fail() prints it and exits.
 * Declarations must come before parse(); a program with commands calls command() first and parses
 * from word 2.
 */
#include "tools/arguments/arguments.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tools/output/output_file.h"

namespace arguments {

namespace {

namespace fs = std::filesystem;

std::string program_name = "program";

std::string in_quotes(std::string_view text) {
    std::string quoted = "'";
    quoted.append(text).push_back('\'');
    return quoted;
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A bare "--" counts too, so it ends the values of the option before it and is then looked up as
// an option itself.
bool starts_with_dashes(const std::string& word) {
    return word.size() >= 2 && word[0] == '-' && word[1] == '-';
}

// A word that names an option: it starts with '-' and is not a number
// ("-3" is a value, to be refused by its range rather than as an option).
bool is_option_word(const std::string& word) {
    if (word.size() < 2 || word[0] != '-') return false;
    return !(std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
}

void print_help_and_exit(const std::string& help) {
    std::fputs(help.c_str(), stdout);
    std::exit(0);
}

}  // namespace

// stdout is flushed first so that text already printed comes before the error line when both
// streams go to the same place.
void fail(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program_name.c_str(), message.c_str());
    std::exit(2);
}

std::string read_integer(std::string_view text, int64_t min, uint64_t max, uint64_t& bits) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    uint64_t magnitude = 0;
    const char* const end = digits.data() + digits.size();
    // from_chars takes no sign, space or prefix: "+1", " 1" and "0x1" stop at once.
    const auto [stop, error] = std::from_chars(digits.data(), end, magnitude);
    // On overflow from_chars still moves past the digits, so a 30-digit number passes this test
    // and is refused by its range below, while the same digits followed by "x" stop here. A lone
    // "-" leaves no digits.
    if (digits.empty() || error == std::errc::invalid_argument || stop != end)
        return in_quotes(text) + " is not a whole number";
    const std::string below = in_quotes(text) + " is below the minimum " + std::to_string(min);
    const std::string above = in_quotes(text) + " is above the maximum " + std::to_string(max);
    if (error == std::errc::result_out_of_range) return negative ? below : above;
    // For "-5" with min -10 the test below is 4 > 9, so the value is taken and bits becomes 2^64 -
    // 5, which is -5 once cast to int64_t. "-0" skips this branch and is read as 0.
    if (negative && magnitude > 0) {
        // -magnitude >= min, written without overflow for min = INT64_MIN.
        if (min >= 0 || magnitude - 1 > uint64_t(-(min + 1))) return below;
        bits = uint64_t(0) - magnitude;
        return "";
    }
    // The sign of min is tested before the cast, since a negative min would become a huge unsigned
    // number and refuse small values.
    if (min > 0 && magnitude < uint64_t(min)) return below;
    if (magnitude > max) return above;
    bits = magnitude;
    return "";
}

std::string read_real(std::string_view text, const RealRange& range, double& value) {
    const char* const end = text.data() + text.size();
    double read = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, read);
    if (text.empty() || error == std::errc::invalid_argument || stop != end || std::isnan(read))
        return in_quotes(text) + " is not a number";
    if (error == std::errc::result_out_of_range || std::isinf(read))
        return in_quotes(text) + " is out of range";
    // With low = 0, the text "0" is refused if low_open is set (0 <= 0) and taken if not (0 < 0 is
    // false). A refusal at either end leaves value untouched.
    if (range.low_open ? read <= range.low : read < range.low)
        return in_quotes(text) + (range.low_open ? " must be above " : " is below the minimum ") +
               number_text(range.low);
    if (range.high_open ? read >= range.high : read > range.high)
        return in_quotes(text) + (range.high_open ? " must be below " : " is above the maximum ") +
               number_text(range.high);
    value = read;
    return "";
}

void require_input_file(const std::string& what, const std::string& path) {
    std::error_code ec;
    // On Linux fopen can open a folder for reading and the error comes only with the first read,
    // so a folder is refused by type. A missing path passes both type checks and gets its reason
    // from fopen.
    if (fs::is_directory(path, ec)) fail(what + ": " + path + " is a folder, not a file");
    // A FIFO would block the open until some writer came, a device would be
    // read forever or not at all: only a regular file is taken.
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
        fail(what + ": " + path + " is not a regular file (a device, a FIFO or a socket)");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) fail(what + ": cannot read " + in_quotes(path) + ": " + std::strerror(errno));
    std::fclose(file);
}

void require_input_path(const std::string& what, const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        fs::directory_iterator listing(path, ec);
        if (ec) fail(what + ": cannot read the folder " + path + ": " + ec.message());
        return;
    }
    // A device or a pipe is no data file ("/dev/zero" would be read forever).
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
        fail(what + ": " + path + " is neither a file nor a folder");
    require_input_file(what, path);
}

void require_output_file(const std::string& what, const std::string& path) {
    const std::string problem = output::check_writable(path);
    if (!problem.empty()) fail(what + ": " + problem);
}

Parser::Parser(std::string program, std::string help_text) : help(std::move(help_text)) {
    program_name = std::move(program);
}

void Parser::add_option(const std::string& name, Kind kind, Store store) {
    options.push_back({name, kind, std::move(store)});
}

// The callback holds a reference to target, as in the other declarations, so the variable must
// live until parse() has returned.
void Parser::flag(const std::string& name, bool& target) {
    add_option(name, Kind::flag, [&target](const std::string&) { target = true; });
}

void Parser::text(const std::string& name, std::string& target) {
    add_option(name, Kind::one, [&target](const std::string& value) { target = value; });
}

// Values are added behind what the vector already holds, so defaults placed there beforehand stay.
void Parser::texts(const std::string& name, std::vector<std::string>& target) {
    add_option(name, Kind::many, [&target](const std::string& value) { target.push_back(value); });
}

void Parser::each(const std::string& name, std::vector<std::string>& target) {
    add_option(name, Kind::each, [&target](const std::string& value) { target.push_back(value); });
}

void Parser::require(std::initializer_list<const char*> names) {
    required_names.insert(required_names.end(), names.begin(), names.end());
}

void Parser::positional_text(const std::string& name, std::string& target, bool required) {
    positionals.push_back({name, [&target](const std::string& value) { target = value; }, required, false});
}

// Declare this one last: parse() never moves past a positional marked many, so one declared after
// it would receive no word.
void Parser::positional_texts(const std::string& name, std::vector<std::string>& target) {
    positionals.push_back(
        {name, [&target](const std::string& value) { target.push_back(value); }, true, true});
}

const Parser::Option* Parser::find(const std::string& name) const {
    for (const Option& option : options)
        if (option.name == name) return &option;
    return nullptr;
}

// False until parse() has met the option. given_words holds values as well, but a value never
// starts with "--" and so cannot pass for a name that does.
bool Parser::seen(const std::string& name) const {
    return std::find(given_words.begin(), given_words.end(), name) != given_words.end();
}

std::string Parser::command(int argc, char** argv, const std::vector<std::string>& commands) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) print_help_and_exit(help);
    std::string list;
    // Three commands a, b and c give "a, b or c"; two give "a or b", and a single one stands
    // alone.
    for (size_t i = 0; i < commands.size(); ++i)
        list += (i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ") + commands[i];
    if (argc < 2) fail("a command is needed: " + list + " (see --help)");
    const std::string word = argv[1];
    if (word == "help") print_help_and_exit(help);
    if (std::find(commands.begin(), commands.end(), word) == commands.end())
        fail("unknown command " + in_quotes(word) + "; the commands are " + list);
    return word;
}

void Parser::parse(int argc, char** argv, int first) {
    const std::vector<std::string> words(argv + std::min(first, argc), argv + argc);
    // A pass of its own, before anything is stored, so that a request for help wins over an error
    // in an earlier word.
    for (const std::string& word : words)
        if (word == "--help" || word == "-h") print_help_and_exit(help);

    size_t next_positional = 0;
    std::vector<bool> positional_given(positionals.size(), false);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (is_option_word(word)) {
            const Option* option = find(word);
            if (!option) fail("unknown option " + word + " (see --help)");
            given_words.push_back(word);
            auto take_value = [&] {
                given_words.push_back(words[++i]);
                option->store(words[i]);
            };
            // Only a leading "--" rules a word out as a value, so in "--depth -3" the "-3" reaches
            // the callback, which can refuse it by its range.
            const bool value_follows = i + 1 < words.size() && !starts_with_dashes(words[i + 1]);
            switch (option->kind) {
                case Kind::flag:
                    option->store("");
                    break;
                case Kind::one:
                case Kind::each:
                    if (!value_follows) fail(word + " needs a value");
                    take_value();
                    break;
                case Kind::many:
                    // In "--files a b --n 4" this takes a and b and stops at "--n". Positional
                    // words placed straight after such an option are taken as its values.
                    if (!value_follows) fail(word + " needs a value");
                    while (i + 1 < words.size() && !starts_with_dashes(words[i + 1])) take_value();
                    break;
            }
            continue;
        }
        if (next_positional == positionals.size())
            fail("unexpected argument " + in_quotes(word) + " (see --help)");
        positionals[next_positional].store(word);
        positional_given[next_positional] = true;
        if (!positionals[next_positional].many) ++next_positional;
    }
    for (size_t p = 0; p < positionals.size(); ++p)
        if (positionals[p].required && !positional_given[p]) fail(positionals[p].name + " is missing");
    for (const std::string& name : required_names)
        if (!seen(name)) fail(name + " is required");
}

}  // namespace arguments
