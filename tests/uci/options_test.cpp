// "setoption" for "Hash", "Clear Hash", "Threads", "Move Overhead",
// "UCI_ShowWDL", "MultiPV" and "Ponder" (names in any case), the reading of
// its number, and "ucinewgame".
#include "uci/options.h"

#include <gtest/gtest.h>

#include <limits>

#include "search/search_threads.h"
#include "search/tt.h"
#include "tests/uci/uci_dialogue.h"
#include "uci/startup.h"

namespace {

// Pins the rules the number-taking options share: leading blanks are skipped, one sign may follow,
// and reading stops at the first character that is no digit. So "16MB" gives 16, "0x10" gives 0
// and "1 024" gives 1. A sign must touch its digits, hence 0 for "- 5". Numbers too large for
// int64_t stop at its limits instead of wrapping.
TEST(OptionInteger, ReadsLikeADecimalPrefix) {
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    const std::pair<std::string, int64_t> cases[] = {
        {"64", 64},
        {"16MB", 16},
        {"  \t 8", 8},
        {"+12", 12},
        {"-5", -5},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"1 024", 1},
        {"0x10", 0},
        {"9223372036854775807", max},
        {"9223372036854775808", max},
        {"99999999999999999999999999", max},
        {"-9223372036854775808", min},
        {"-99999999999999999999999999", min},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parse_option_integer(text), value) << text;
}

// Runs each test on a table of 2 MiB and goes back to 1 MiB afterwards. Setting the current size
// again keeps the contents, so without the step back to 1 the next SetUp would change nothing and
// entries of the previous test would remain.
class HashOption : public testing::Test {
protected:
    void SetUp() override { handle_setoption("setoption name Hash value 2"); }
    void TearDown() override { handle_setoption("setoption name Hash value 1"); }
};

// One marked entry tells a real resize from an ignored line: it survives every line of the ignored
// list and reads as zero once the size does change.
TEST_F(HashOption, ResizesOnlyForANewSizeInRange) {
    ASSERT_EQ(hash_size_mib, 2u);
    // 65536 entries to the MiB, that is 16 bytes each; 64 MiB further down gives 64 * 65536 =
    // 4194304.
    ASSERT_EQ(tt_entry_count, 2u * 65536);
    tt_store(&transposition_table[100], 0x1234, 0, 0, 0, 0, 0, bound_exact);
    // The list covers sizes out of range, text that reads as 0, a number that stops at the int64_t
    // limit, missing parts and a misplaced blank. "setoption" and "setoption name" are also
    // shorter than the fifteen characters before an option's name, so the handler has to cope with
    // a line that ends early.
    const char* ignored[] = {
        "setoption name Hash value 0",
        "setoption name Hash value 2048",
        "setoption name Hash value -64",
        "setoption name Hash value abc",
        "setoption name Hash value 99999999999999999999999",
        "setoption name Hash value 2",  // the current size keeps the contents
        "setoption name Hash",  // no value
        "setoption name Hash value",
        "setoption name Hash 64",
        "setoption name",
        "setoption",
        "setoption name  Hash value 64",
    };
    for (const char* line : ignored) {
        handle_setoption(line);
        EXPECT_EQ(hash_size_mib, 2u) << line;
        // The size alone would not show a table that was rebuilt at the same size; the key does,
        // as a rebuilt table has 0 here.
        EXPECT_EQ(tt_load(&transposition_table[100]).key, 0x1234u) << line;
    }

    // A new generation is begun before the resize, and tt_generation still has to be 4 after it.
    tt_new_search_generation();
    // Names are compared without regard to case.
    handle_setoption("setoption name hASH value 64");
    EXPECT_EQ(hash_size_mib, 64u);
    EXPECT_EQ(tt_entry_count, 4194304u);
    EXPECT_EQ(tt_generation, 4);
    EXPECT_EQ(tt_load(&transposition_table[100]).key, 0u);
    // The last entry is read as well, so the zeroing has to reach the end of the larger table.
    EXPECT_EQ(tt_load(&transposition_table[tt_entry_count - 1]).key, 0u);

    handle_setoption("setoption name Hash value 16MB");
    EXPECT_EQ(hash_size_mib, 16u);
    // Any fifteen characters stand for "setoption name ".
    handle_setoption("xxxxxxxxxxxxxxxHash value 3");
    EXPECT_EQ(hash_size_mib, 3u);
}

TEST_F(HashOption, ClearHashZeroesWithoutResizing) {
    tt_store(&transposition_table[7], 99, 0, 0, 0, 0, 0, bound_exact);
    // This entry is stored with key 0, so its key could not show the clearing; the check below
    // reads its move instead.
    tt_store(&transposition_table[tt_entry_count - 1], 0, 0, 0, 0, 5, 0, bound_exact);
    tt_new_search_generation();
    handle_setoption("setoption name Clear Hash");
    EXPECT_EQ(tt_load(&transposition_table[7]).key, 0u);
    EXPECT_EQ(tt_load(&transposition_table[tt_entry_count - 1]).move, 0);
    EXPECT_EQ(tt_generation, 4);
    EXPECT_EQ(hash_size_mib, 2u);

    // The entry is stored anew before each variant of the command. Left at zero by the previous
    // clear, it would pass the check even if the line were ignored.
    tt_store(&transposition_table[7], 99, 0, 0, 0, 0, 0, bound_exact);
    handle_setoption("setoption name Clear Hash value now");  // the value is ignored
    EXPECT_EQ(tt_load(&transposition_table[7]).key, 0u);
    tt_store(&transposition_table[7], 99, 0, 0, 0, 0, 0, bound_exact);
    handle_setoption("setoption name clear HASH");  // any case
    EXPECT_EQ(tt_load(&transposition_table[7]).key, 0u);
    tt_store(&transposition_table[7], 99, 0, 0, 0, 0, 0, bound_exact);
    // The whole name has to match: a longer one that merely begins with "Clear Hash" leaves the
    // entry in place.
    handle_setoption("setoption name Clear Hashes");
    EXPECT_EQ(tt_load(&transposition_table[7]).key, 99u);
}

TEST(MoveOverheadOption, TakesValuesInRangeAndIgnoresTheRest) {
    ASSERT_EQ(move_overhead_ms, 10);
    // The rows build on each other: an ignored line is expected to leave the value of the row
    // before it. Both ends of the range, 0 and 5000, are taken. The last row restores the 10
    // asserted above, as the variable outlives the test.
    const std::pair<const char*, int32_t> rows[] = {
        {"setoption name Move Overhead value 250", 250},
        {"setoption name Move Overhead value 0", 0},
        {"setoption name Move Overhead value 5000", 5000},
        {"setoption name Move Overhead value 5001", 5000},  // out of range: unchanged
        {"setoption name Move Overhead value -1", 5000},
        {"setoption name Move Overhead value 99999999999999999999", 5000},
        // 0 is in range, so a text that reads as 0 without being a number
        // must change nothing.
        {"setoption name Move Overhead value abc", 5000},
        {"setoption name Move Overhead value ", 5000},
        {"setoption name Move Overhead value - 5", 5000},
        {"setoption name Move Overhead value x7", 5000},
        {"setoption name Move Overhead", 5000},  // no value
        {"setoption name move overhead value 3", 3},  // names in any case
        {"setoption name Move Overheads value 7", 3},
        {"setoption name Move Overhead value  +30ms", 30},
        {"setoption name Move Overhead value 10", 10},
    };
    for (const auto& [line, overhead] : rows) {
        handle_setoption(line);
        EXPECT_EQ(move_overhead_ms, overhead) << line;
    }
}

TEST(ShowWdlOption, TakesTrueOrFalseAndIgnoresTheRest) {
    ASSERT_FALSE(show_wdl);
    // Bad values are tried while the option is on, so a reader that took anything but "true" for
    // false would show up. Unlike numbers, the word must match as a whole: "falsely" is not
    // "false". The last row switches the option off again for tests that follow.
    const std::pair<const char*, bool> rows[] = {
        {"setoption name UCI_ShowWDL value true", true},
        {"setoption name UCI_ShowWDL value false", false},
        {"setoption name UCI_ShowWDL value true", true},
        {"setoption name UCI_ShowWDL value yes", true},  // not a check value: unchanged
        {"setoption name UCI_ShowWDL value 0", true},
        {"setoption name UCI_ShowWDL value ", true},
        {"setoption name UCI_ShowWDL value falsely", true},
        {"setoption name UCI_ShowWDL", true},  // no value
        {"setoption name uci_showwdl value false", false},  // names in any case
        {"setoption name UCI_ShowWDL value TRUE", true},  // values in any case
        {"setoption name UCI_ShowWDL value False", false},
    };
    for (const auto& [line, on] : rows) {
        handle_setoption(line);
        EXPECT_EQ(show_wdl, on) << line;
    }
}

// Through the binary: the chances follow the score on every "info" line
// once the option is on, and leave it when it is off again.
TEST(ShowWdlOption, InfoLinesCarryTheChancesWhenOn) {
    EngineProcess engine;
    skip_banner(engine);
    // All steps talk to one engine, so each starts with the option as the step before left it. The
    // step that checks the default therefore has to come first.
    struct Step {
        std::vector<std::string> options;
        const char* fen;
        bool with_wdl;
        const char* why;
    };
    const char* const MIDDLEGAME = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    // White mates with the rook on d8, which brings the search to "mate" scores and the branch for
    // them below.
    const char* const MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
    const Step steps[] = {
        {{}, MIDDLEGAME, false, "off by default"},
        {{"setoption name UCI_ShowWDL value true"}, MIDDLEGAME, true, "on"},
        {{"setoption name UCI_ShowWDL value on"}, MATE_IN_ONE, true, "a bad value leaves it on"},
        {{"setoption name UCI_ShowWDL value false"}, MIDDLEGAME, false, "off again"},
        {{"setoption name UCI_ShowWDL"}, MIDDLEGAME, false, "no value leaves it off"},
    };
    for (const Step& step : steps) {
        std::vector<std::string> commands = step.options;
        commands.push_back(std::string("position fen ") + step.fen);
        // Neither the options, good or bad, nor the position may print a line.
        EXPECT_TRUE(converse(engine, commands).empty()) << step.why;
        engine.send_line("go depth 6");
        const std::vector<std::string> lines = engine.read_until("bestmove");
        int info_lines = 0;
        for (const std::string& line : lines) {
            if (!line.starts_with("info depth")) continue;
            ++info_lines;
            InfoLine info;
            ASSERT_TRUE(parse_info_line(line, info)) << step.why << ": " << line;
            ASSERT_EQ(info.has_wdl, step.with_wdl) << step.why << ": " << line;
            if (!info.has_wdl) continue;
            EXPECT_EQ(info.wdl[0] + info.wdl[1] + info.wdl[2], 1000) << line;
            if (info.score.starts_with("mate ")) {
                // The sign follows "mate ", at index 5: "mate 1" has '1' there and the side to
                // move wins, "mate -2" has '-' and it loses. A mate leaves no doubt, so one chance
                // is the full 1000.
                const bool mating = info.score[5] != '-';
                EXPECT_EQ(info.wdl[0], mating ? 1000 : 0) << line;
                EXPECT_EQ(info.wdl[2], mating ? 0 : 1000) << line;
            } else {
                // The side that the score favours has the better chances.
                const int cp = std::stoi(info.score.substr(3));
                // Equal chances are allowed, since a small score may vanish in rounding to
                // thousandths. A score of 0 is held to nothing beyond the sum.
                if (cp > 0) {
                    EXPECT_GE(info.wdl[0], info.wdl[2]) << line;
                }
                if (cp < 0) {
                    EXPECT_LE(info.wdl[0], info.wdl[2]) << line;
                }
            }
        }
        // The checks above run only for lines found; without this one a search that printed no
        // "info depth" line would pass.
        EXPECT_GT(info_lines, 0) << step.why;
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << step.why;
    }
}

// Both settings are compared after every row, so a line for one option that disturbed the other
// would fail too. Expected values carry over from row to row, and the final rows restore 1 and
// false.
TEST(MultiPvAndPonderOptions, TakeValuesInRangeAndIgnoreTheRest) {
    ASSERT_EQ(multipv_lines, 1);
    ASSERT_FALSE(ponder_enabled);
    struct Row {
        const char* line;
        int multipv;
        bool ponder;
    };
    const Row rows[] = {
        {"setoption name MultiPV value 5", 5, false},
        {"setoption name MultiPV value 0", 5, false},  // out of range: unchanged
        {"setoption name MultiPV value 257", 5, false},
        {"setoption name MultiPV value x", 5, false},
        {"setoption name MultiPV", 5, false},
        {"setoption name multipv value 3", 3, false},  // names in any case
        {"setoption name MultiPV value 256", 256, false},
        {"setoption name Ponder value true", 256, true},
        {"setoption name Ponder value yes", 256, true},  // no check value: unchanged
        {"setoption name Ponder", 256, true},
        {"setoption name ponder value FALSE", 256, false},  // values in any case too
        {"setoption name PONDER value True", 256, true},
        {"setoption name Ponder value false", 256, false},
        {"setoption name MultiPV value 1", 1, false},
    };
    for (const Row& row : rows) {
        handle_setoption(row.line);
        EXPECT_EQ(multipv_lines, row.multipv) << row.line;
        EXPECT_EQ(ponder_enabled, row.ponder) << row.line;
    }
}

TEST(ThreadsOption, ResizesBetweenSearchesAndIgnoresBadValues) {
    ASSERT_EQ(search_threads().count(), 1);
    // The count goes up and down between the limits 1 and 256, and a rejected line keeps the count
    // of the row before. The last row leaves a single thread, as at the start.
    const std::pair<const char*, int> rows[] = {
        {"setoption name Threads value 4", 4},
        {"setoption name Threads value 0", 4},  // out of range: unchanged
        {"setoption name Threads value -3", 4},
        {"setoption name Threads value 257", 4},
        {"setoption name Threads value 100000", 4},
        {"setoption name Threads value abc", 4},  // no number
        {"setoption name Threads", 4},  // no value
        {"setoption name threads value 3", 3},  // names in any case
        {"setoption name THREADS value 4", 4},
        {"setoption name Threads value 256", 256},
        {"setoption name Threads value 2", 2},
        {"setoption name Threads value 1", 1},
    };
    // Taken once before any resize: the address has to stay the same while the count goes from 1
    // up to 256 and back.
    SearchState* const main_state = &engine_state();
    for (const auto& [line, count] : rows) {
        handle_setoption(line);
        EXPECT_EQ(search_threads().count(), count) << line;
        // The main thread's state, and with it the position, stays.
        EXPECT_EQ(&engine_state(), main_state) << line;
    }
}

TEST(NewGame, ResetsToTheStartPosition) {
    EngineProcess engine;
    skip_banner(engine);
    engine.send_line("position startpos moves e2e4 e7e5");
    engine.send_line("go depth 3");
    // Reading up to "bestmove" makes sure the search is over before "ucinewgame" is sent.
    engine.read_until("bestmove");
    // The two pawn moves are gone, and side to move, castling rights and move counters are those
    // of a new game.
    EXPECT_EQ(fen_after(engine, {"ucinewgame"}), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Options are applied silently and the engine goes on searching.
    EXPECT_EQ(converse(engine, {"setoption name Hash value 8", "setoption name Clear Hash",
                                "setoption name Hash value 16MB", "setoption name Hash"})
                  .size(),
              0u);
    engine.send_line("go depth 2");
    // One line each for depths 1 and 2, then "bestmove".
    EXPECT_EQ(engine.read_until("bestmove").size(), 3u);
}

}  // namespace
