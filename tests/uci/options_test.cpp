// "setoption" for "Hash", "Clear Hash", "Threads" and "Move Overhead", the
// reading of its number, and "ucinewgame".
#include "uci/options.h"

#include <gtest/gtest.h>

#include <limits>

#include "search/search_threads.h"
#include "search/tt.h"
#include "tests/uci/uci_dialogue.h"
#include "uci/startup.h"

namespace {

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

class HashOption : public testing::Test {
protected:
    void SetUp() override { handle_setoption("setoption name Hash value 2"); }
    void TearDown() override { handle_setoption("setoption name Hash value 1"); }
};

TEST_F(HashOption, ResizesOnlyForANewSizeInRange) {
    ASSERT_EQ(hash_size_mib, 2u);
    ASSERT_EQ(tt_entry_count, 2u * 65536);
    tt_store(&transposition_table[100], 0x1234, 0, 0, 0, 0, 0, bound_exact);
    const char* ignored[] = {
        "setoption name hash value 64",  // names are case-sensitive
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
        EXPECT_EQ(tt_load(&transposition_table[100]).key, 0x1234u) << line;
    }

    tt_new_search_generation();
    handle_setoption("setoption name Hash value 64");
    EXPECT_EQ(hash_size_mib, 64u);
    EXPECT_EQ(tt_entry_count, 4194304u);
    EXPECT_EQ(tt_generation, 4);
    EXPECT_EQ(tt_load(&transposition_table[100]).key, 0u);
    EXPECT_EQ(tt_load(&transposition_table[tt_entry_count - 1]).key, 0u);

    handle_setoption("setoption name Hash value 16MB");
    EXPECT_EQ(hash_size_mib, 16u);
    // Any fifteen characters stand for "setoption name ".
    handle_setoption("xxxxxxxxxxxxxxxHash value 3");
    EXPECT_EQ(hash_size_mib, 3u);
}

TEST_F(HashOption, ClearHashZeroesWithoutResizing) {
    tt_store(&transposition_table[7], 99, 0, 0, 0, 0, 0, bound_exact);
    tt_store(&transposition_table[tt_entry_count - 1], 0, 0, 0, 0, 5, 0, bound_exact);
    tt_new_search_generation();
    handle_setoption("setoption name Clear Hash");
    EXPECT_EQ(tt_load(&transposition_table[7]).key, 0u);
    EXPECT_EQ(tt_load(&transposition_table[tt_entry_count - 1]).move, 0);
    EXPECT_EQ(tt_generation, 4);
    EXPECT_EQ(hash_size_mib, 2u);

    tt_store(&transposition_table[7], 99, 0, 0, 0, 0, 0, bound_exact);
    handle_setoption("setoption name Clear Hash value now");  // the value is ignored
    EXPECT_EQ(tt_load(&transposition_table[7]).key, 0u);
    tt_store(&transposition_table[7], 99, 0, 0, 0, 0, 0, bound_exact);
    handle_setoption("setoption name clear hash");
    EXPECT_EQ(tt_load(&transposition_table[7]).key, 99u);
}

TEST(MoveOverheadOption, TakesValuesInRangeAndIgnoresTheRest) {
    ASSERT_EQ(move_overhead_ms, 10);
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
        {"setoption name move overhead value 3", 5000},  // names are case-sensitive
        {"setoption name Move Overhead value  +30ms", 30},
        {"setoption name Move Overhead value 10", 10},
    };
    for (const auto& [line, overhead] : rows) {
        handle_setoption(line);
        EXPECT_EQ(move_overhead_ms, overhead) << line;
    }
}

TEST(ThreadsOption, ResizesBetweenSearchesAndIgnoresBadValues) {
    ASSERT_EQ(search_threads().count(), 1);
    const std::pair<const char*, int> rows[] = {
        {"setoption name Threads value 4", 4},
        {"setoption name Threads value 0", 4},  // out of range: unchanged
        {"setoption name Threads value -3", 4},
        {"setoption name Threads value 257", 4},
        {"setoption name Threads value 100000", 4},
        {"setoption name Threads value abc", 4},  // no number
        {"setoption name Threads", 4},  // no value
        {"setoption name threads value 2", 4},  // names are case-sensitive
        {"setoption name Threads value 256", 256},
        {"setoption name Threads value 2", 2},
        {"setoption name Threads value 1", 1},
    };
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
    engine.read_until("bestmove");
    EXPECT_EQ(fen_after(engine, {"ucinewgame"}), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    // Options are applied silently and the engine goes on searching.
    EXPECT_EQ(converse(engine, {"setoption name Hash value 8", "setoption name Clear Hash",
                                "setoption name Hash value 16MB", "setoption name Hash"})
                  .size(),
              0u);
    engine.send_line("go depth 2");
    EXPECT_EQ(engine.read_until("bestmove").size(), 3u);
}

}  // namespace
