// The shared command-line reader: strict numbers, and the words each kind of
// option and positional takes. What a program does with a bad command line
// is tested through the programs (bad_command_line_test.cpp).
#include "tools/arguments/arguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Covers two layers: read_integer and read_real turn one text into a number and return a problem
// message, empty on success; Parser binds options and positionals to variables and fills them in
// one parse call. The reader tests are tables in which a row is either accepted with a value or
// refused with text the message must contain. The Parser test declares its arguments first, since
// parse needs them, and then reads back the bound variables, seen() and given().
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr uint64_t U64_MAX = std::numeric_limits<uint64_t>::max();

// The minimum is signed and the maximum unsigned, so one function serves both int64_t and uint64_t
// ranges. The form of the text is judged before its size: 99999999999999999999x is reported as no
// whole number, not as above the maximum.
TEST(ReadInteger, WholeTextInRangeOnly) {
    const struct {
        const char* text;
        int64_t min;
        uint64_t max;
        const char* problem;  // "" when accepted
        int64_t value;
    } cases[] = {
        {"12", 1, 126, "", 12},
        {"1", 1, 126, "", 1},
        {"126", 1, 126, "", 126},
        {"0", 1, 126, "'0' is below the minimum 1", 0},
        {"127", 1, 126, "'127' is above the maximum 126", 0},
        {"-3", 0, UINT32_MAX, "'-3' is below the minimum 0", 0},
        {"-3", -5, 5, "", -3},
        {"-0", 0, 5, "", 0},
        {"4294967296", 0, UINT32_MAX, "'4294967296' is above the maximum 4294967295", 0},
        {"18446744073709551615", 0, U64_MAX, "", -1},  // all 64 bits set
        {"18446744073709551616", 0, U64_MAX, "'18446744073709551616' is above the maximum", 0},
        {"-9223372036854775808", I64_MIN, INT64_MAX, "", I64_MIN},
        {"-9223372036854775809", I64_MIN, INT64_MAX, "'-9223372036854775809' is below the minimum", 0},
        {"abc", 0, 9, "'abc' is not a whole number", 0},
        {"", 0, 9, "'' is not a whole number", 0},
        {"12x", 0, 99, "not a whole number", 0},
        {" 1", 0, 9, "not a whole number", 0},
        {"1 ", 0, 9, "not a whole number", 0},
        {"+1", 0, 9, "not a whole number", 0},
        {"-", -9, 9, "not a whole number", 0},
        {"--1", -9, 9, "not a whole number", 0},
        {"1e3", 0, 9999, "not a whole number", 0},
        {"1.0", 0, 9, "not a whole number", 0},
        {"0x10", 0, 99, "not a whole number", 0},
        {"99999999999999999999x", 0, U64_MAX, "not a whole number", 0},
    };
    for (const auto& c : cases) {
        uint64_t bits = 0;
        const std::string problem = arguments::read_integer(c.text, c.min, c.max, bits);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.text;
            // The result comes back as 64 raw bits. Read as signed, -3 stays -3, and
            // 18446744073709551615 appears as -1.
            EXPECT_EQ(int64_t(bits), c.value) << c.text;
        } else {
            // Some rows hold just a fragment of the message, so a substring search is used instead
            // of equality.
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
        }
    }
}

TEST(ReadReal, FiniteWholeTextInRangeOnly) {
    using arguments::RealRange;
    // The two booleans exclude the lower and the upper end: positive refuses 0, share refuses 1,
    // and unit accepts both.
    const RealRange positive{0, 1e9, true, false}, share{0, 1, false, true}, unit{0, 1};
    const struct {
        const char* text;
        RealRange range;
        const char* problem;
        double value;
    } cases[] = {
        {"0.001", positive, "", 0.001},
        {"1e-3", positive, "", 0.001},
        {".5", unit, "", 0.5},
        {"0", unit, "", 0},
        {"1", unit, "", 1},
        {"0", positive, "'0' must be above 0", 0},
        {"-0.5", unit, "'-0.5' is below the minimum 0", 0},
        {"1", share, "'1' must be below 1", 0},
        {"1.5", unit, "'1.5' is above the maximum 1", 0},
        {"1e999", positive, "'1e999' is out of range", 0},
        {"inf", positive, "out of range", 0},
        {"nan", unit, "'nan' is not a number", 0},
        {"fast", positive, "'fast' is not a number", 0},
        {"", unit, "not a number", 0},
        {"0.5x", unit, "not a number", 0},
        {" 0.5", unit, "not a number", 0},
        {"+0.5", unit, "not a number", 0},
    };
    for (const auto& c : cases) {
        // No row expects -1, so an accepted text that left the value unwritten would fail.
        double value = -1;
        const std::string problem = arguments::read_real(c.text, c.range, value);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.text;
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
        }
    }
}

// A command line that is accepted: every kind of option and positional gets
// the words it should, and given() lists the options in order for a
// launcher to pass on.
TEST(Parser, StoresEachKindOfArgument) {
    bool quiet = false, unused_flag = false;
    std::string out, name;
    std::vector<std::string> data, fens, rest;
    int depth = 0;
    uint32_t nodes = 7;
    float rate = 0;
    arguments::Parser parser("test", "usage\n");
    parser.flag("--quiet", quiet);
    parser.flag("--unused", unused_flag);
    parser.text("--out", out);
    parser.texts("--data", data);
    parser.each("--fen", fens);
    parser.integer("--nodes", nodes, 0);
    parser.real("--rate", rate, arguments::RealRange{0, 1});
    parser.positional_text("NAME", name, true);
    parser.positional_integer("DEPTH", depth, -5, 5);
    parser.positional_texts("REST", rest);
    parser.require({"--out"});

    // --data takes words up to the next option, --fen takes one word each time, and --quiet takes
    // none, so -3 falls to DEPTH. The positionals fill in the order of their declaration, whatever
    // options stand between them: alpha, -3, then r1 and r2 for REST.
    std::vector<std::string> words = {"test",    "alpha", "--data",  "a", "b",     "--fen", "8/8 w",
                                      "--quiet", "-3",    "--out",   "x", "--fen", "k",     "--rate",
                                      "0.25",    "r1",    "--nodes", "9", "r2"};
    std::vector<char*> argv;
    // These pointers reach into the strings of words, so words must not change or go away while
    // argv is used.
    for (std::string& w : words) argv.push_back(w.data());
    parser.parse(int(argv.size()), argv.data());

    EXPECT_TRUE(quiet);
    EXPECT_FALSE(unused_flag);
    EXPECT_EQ(out, "x");
    EXPECT_EQ(data, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(fens, (std::vector<std::string>{"8/8 w", "k"}));
    EXPECT_EQ(nodes, 9u);
    EXPECT_FLOAT_EQ(rate, 0.25f);
    EXPECT_EQ(name, "alpha");
    EXPECT_EQ(depth, -3);  // a negative number is a value, not an option
    EXPECT_EQ(rest, (std::vector<std::string>{"r1", "r2"}));
    EXPECT_TRUE(parser.seen("--nodes"));
    EXPECT_FALSE(parser.seen("--unused"));
    // Positionals are left out, a repeated option appears as often as it was given, and values
    // follow their option.
    EXPECT_EQ(parser.given(),
              (std::vector<std::string>{"--data", "a", "b", "--fen", "8/8 w", "--quiet", "--out", "x",
                                        "--fen", "k", "--rate", "0.25", "--nodes", "9"}));
}

}  // namespace
