// Hostile input: lines no GUI should send, through the engine binary. After
// each the engine must still answer "isready" and hold the position the
// rules give; numbers far outside every range must neither crash nor hang it.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "search/time_manager.h"
#include "search/tt.h"
#include "tests/uci/uci_dialogue.h"
#include "uci/go_command.h"
#include "uci/options.h"
#include "uci/search_thread.h"
#include "uci/startup.h"

namespace {

using namespace std::string_literals;

const std::string START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
const std::string AFTER_E4_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
constexpr size_t MEGABYTE = 1 << 20;

std::string repeated(const std::string& piece, size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) text += piece;
    return text;
}

// "g1f3 g8f6 f3g1 f6g8 " as often as asked: knights out and back, the start
// position again after every four plies.
std::string knight_shuffles(int cycles) { return repeated("g1f3 g8f6 f3g1 f6g8 ", 20 * size_t(cycles)); }

// The output of the commands up to the "readyok" that must follow them (a
// crashed engine sends none).
std::vector<std::string> replies(EngineProcess& engine, const std::vector<std::string>& commands) {
    for (const std::string& command : commands) engine.send_line(command);
    engine.send_line("isready");
    std::vector<std::string> lines = engine.read_until("readyok", 60);
    EXPECT_EQ(lines.back(), "readyok");
    lines.pop_back();
    return lines;
}

// The engine has set up AFTER_E4; `line` is sent; "d" must then show `fen`.
struct LineCase {
    std::string what;
    std::string line;
    std::string fen;
};

void expect_position_after_each(const std::vector<LineCase>& cases) {
    EngineProcess engine;
    skip_banner(engine);
    for (const LineCase& c : cases) {
        ASSERT_EQ(fen_after(engine, {"position startpos moves e2e4"}), AFTER_E4) << c.what;
        engine.send_line(c.line);
        EXPECT_EQ(fen_after(engine, {}), c.fen) << c.what;
    }
    // Still searching normally afterwards.
    engine.send_line("go depth 3");
    EXPECT_EQ(engine.read_until("bestmove").back().rfind("bestmove ", 0), 0u);
}

TEST(HostileInput, MegabyteLines) {
    expect_position_after_each({
        {"letters", std::string(MEGABYTE, 'x'), AFTER_E4},
        {"spaces then a command", std::string(MEGABYTE, ' ') + "position startpos", START_FEN},
        {"position with junk", "position " + std::string(MEGABYTE, 'x'), AFTER_E4},
        {"FEN of endless ranks", "position fen " + repeated("8/", MEGABYTE) + " w - - 0 1", AFTER_E4},
        {"FEN with a megabyte clock",
         "position fen 4k3/8/8/8/8/8/8/4K3 w - - " + std::string(MEGABYTE, '9') + " 1",
         "4k3/8/8/8/8/8/8/4K3 w - - 65535 1"},
        {"move list of junk", "position startpos moves " + repeated("zz9 ", MEGABYTE), START_FEN},
        {"move list of one long word", "position startpos moves " + std::string(MEGABYTE, 'e'), START_FEN},
        {"setoption name", "setoption name " + std::string(MEGABYTE, 'H'), AFTER_E4},
        {"Hash value", "setoption name Hash value " + std::string(MEGABYTE, '7'), AFTER_E4},
        {"perft depth", "go perft " + std::string(MEGABYTE, '9'), AFTER_E4},
        {"d with trailing spaces", "d" + std::string(MEGABYTE, ' '), AFTER_E4},
    });
}

TEST(HostileInput, MegabyteOfMovesPlaysThemAll) {
    // About 210,000 plies: both clocks pass their 16-bit range, the game
    // history holds every record, and the search still runs on top of it.
    EngineProcess engine;
    skip_banner(engine);
    const std::string fen = fen_after(engine, {"position startpos moves " + knight_shuffles(MEGABYTE / 20)});
    EXPECT_EQ(fen.substr(0, fen.find(" - ") + 3), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ");
    engine.send_line("go depth 4");
    EXPECT_EQ(engine.read_until("bestmove").back().rfind("bestmove ", 0), 0u);
}

TEST(HostileInput, TwentyThousandMoveTexts) {
    EngineProcess engine;
    skip_banner(engine);
    // 20,000 legal plies that keep repeating the start position.
    EXPECT_EQ(fen_after(engine, {"position startpos moves " + knight_shuffles(5000)}),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 20000 10001");
    engine.send_line("go depth 6");
    std::vector<std::string> lines = engine.read_until("bestmove");
    ASSERT_EQ(lines.size(), 7u) << lines.back();

    // The same 20,000 plies with 20,000 texts that are no legal move between
    // them: each is skipped and the game goes on from where it stood.
    const char* junk[] = {"e2e5", "zz99", "a1a1q",   "0000", "e8e7", "g1f3q", "\x01\x02\x03\x04",
                          "e1g1", "h8h1", "g1f3g8f6"};
    std::string moves;
    for (int i = 0; i < 20000; ++i) {
        static const char* const cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
        moves += std::string(cycle[i % 4]) + ' ' + junk[i % 10] + ' ';
    }
    EXPECT_EQ(fen_after(engine, {"position startpos moves " + moves}),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 20000 10001");
    // A game of 20,000 plies that ends with real moves is searched as usual.
    EXPECT_EQ(fen_after(engine, {"position startpos moves " + knight_shuffles(5000) + "e2e4 e7e5"}),
              "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 10002");
    engine.send_line("go depth 6");
    lines = engine.read_until("bestmove");
    ASSERT_EQ(lines.size(), 7u) << lines.back();
}

TEST(HostileInput, BinaryBytes) {
    std::string every_byte;
    for (int c = 0; c < 256; ++c)
        if (c != '\n') every_byte += char(c);
    expect_position_after_each({
        {"NUL alone", "\0"s, AFTER_E4},
        {"NUL before a command", "\0position startpos"s, AFTER_E4},
        {"NUL after a command", "position startpos\0"s, START_FEN},
        // "e2e4\0" is five characters with no promotion letter: skipped, and
        // then "e7e5" is not white's move.
        {"NUL in a move list", "position startpos moves e2e4\0 e7e5"s, START_FEN},
        {"NUL between moves", "position startpos moves e2e4 \0 e7e5"s, AFTER_E4_E5},
        {"NUL in a move text", "position startpos moves e2\0e4 d2d4"s,
         "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1"},
        {"NUL in a FEN", "position fen 4k3/8/8/8/8/8/8/4K3\0w - - 0 1"s, AFTER_E4},
        {"every byte value", every_byte, AFTER_E4},
        {"every byte value as moves", "position startpos moves " + every_byte, START_FEN},
        {"high bytes as moves", "position startpos moves \xff\xfe\xfd\xfc \x80\x81\x82\x83\x84", START_FEN},
        {"escape sequences", "\x1b[2J\x1b[H\x07\x08\x7f", AFTER_E4},
        {"carriage returns", "\r\r\r", AFTER_E4},
        {"UTF-8 text", "position startpos moves \xc3\xa9\xc3\xa9 e2e4 e7e5", AFTER_E4_E5},
        {"tab as a separator", "position\tstartpos", AFTER_E4},
        {"form feed", "\fposition startpos", AFTER_E4},
    });
}

TEST(HostileInput, FenWithTwoHundredRanks) {
    const std::string ranks = repeated("8/", 2 * 199) + "8";
    expect_position_after_each({
        {"two hundred empty ranks", "position fen " + ranks + " w - - 0 1", AFTER_E4},
        {"two hundred ranks with a move list", "position fen " + ranks + " w - - 0 1 moves e7e5", AFTER_E4},
        {"kings on the first ranks", "position fen 4k3/8/8/8/8/8/8/4K3/" + ranks + " w - - 0 1", AFTER_E4},
        {"two hundred one-square ranks", "position fen " + repeated("1/", 400) + " w - - 0 1", AFTER_E4},
        {"two hundred slashes", "position fen " + std::string(200, '/') + "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
    });
}

TEST(HostileInput, ShortAndValuelessSetoption) {
    EngineProcess engine;
    skip_banner(engine);
    const std::string lines[] = {
        "setoption",
        "setoption ",
        "setoption n",
        "setoption name",
        "setoption name ",
        "setoption name H",
        "setoption name Hash",
        "setoption name Hash value",
        "setoption name Hash value ",
        "setoption name Hash value -",
        "setoption value 4",
        "setoption name value",
        "setoption name Clear",
        "setoption name Clear Hash value",
        "setoption\0name Hash value 4"s,
    };
    for (const std::string& line : lines) {
        EXPECT_TRUE(replies(engine, {line}).empty()) << line;
        EXPECT_EQ(fen_after(engine, {}), START_FEN) << line;
    }
    engine.send_line("go depth 3");
    EXPECT_EQ(engine.read_until("bestmove").size(), 4u);
}

// Values far outside 32 and 64 bits, in both directions.
const char* const HUGE_NUMBERS[] = {
    "2147483648",
    "4294967296",
    "4294967297",
    "9223372036854775808",
    "18446744073709551616",
    "18446744073709551617",
    "999999999999999999999999999999999999999",
};
const char* const HUGE_NEGATIVES[] = {
    "-2147483649",
    "-4294967295",
    "-9223372036854775809",
    "-18446744073709551615",
    "-999999999999999999999999999999999999999",
};

TEST(HostileInput, GoFieldsSaturateAtThirtyTwoBits) {
    const char* fields[] = {"depth", "movetime", "wtime", "btime", "winc", "binc", "movestogo", "perft"};
    for (const char* field : fields) {
        for (const char* number : HUGE_NUMBERS) {
            const GoParameters go = parse_go_line(std::string("go ") + field + " " + number + " depth 3");
            const std::string name = field;
            const int32_t value = name == "depth"       ? go.depth
                                  : name == "movetime"  ? go.movetime
                                  : name == "wtime"     ? go.wtime
                                  : name == "btime"     ? go.btime
                                  : name == "winc"      ? go.winc
                                  : name == "binc"      ? go.binc
                                  : name == "movestogo" ? go.movestogo
                                                        : go.perft_depth;
            EXPECT_EQ(value, INT32_MAX) << field << " " << number;
            // The reading stops at the number out of range.
            if (name != "depth") {
                EXPECT_EQ(go.depth, 0) << field << " " << number;
            }
        }
        for (const char* number : HUGE_NEGATIVES) {
            const GoParameters go = parse_go_line(std::string("go ") + field + " " + number);
            EXPECT_EQ(go.depth + go.movetime + go.wtime + go.btime + go.winc + go.binc + go.movestogo +
                          go.perft_depth,
                      INT32_MIN)
                << field << " " << number;
        }
    }
}

TEST(HostileInput, EveryExtremeGoGivesAUsableBudget) {
    // Every combination of extreme values, with and without a clock word,
    // for both sides, the smallest, default and largest move overhead and
    // one legal move or more: a hard limit of at least 1 ms, a soft limit
    // within it, a depth limit in 1..127, and (under the sanitizers) no
    // overflow on the way.
    const int32_t extremes[] = {INT32_MIN, -1, 0, 1, 50, INT32_MAX};
    int32_t v[7];
    long combinations = 0;
    for (int i0 = 0; i0 < 6; ++i0)
        for (int i1 = 0; i1 < 6; ++i1)
            for (int i2 = 0; i2 < 6; ++i2)
                for (int i3 = 0; i3 < 6; ++i3)
                    for (int i4 = 0; i4 < 6; ++i4)
                        for (int i5 = 0; i5 < 6; ++i5)
                            for (int i6 = 0; i6 < 6; ++i6) {
                                const int index[7] = {i0, i1, i2, i3, i4, i5, i6};
                                for (int k = 0; k < 7; ++k) v[k] = extremes[index[k]];
                                GoParameters go;
                                go.depth = v[0];
                                go.movetime = v[1];
                                go.wtime = v[2];
                                go.btime = v[3];
                                go.winc = v[4];
                                go.binc = v[5];
                                go.movestogo = v[6];
                                for (bool clock : {false, true})
                                    for (Color side : {white, black})
                                        for (int32_t overhead : {0, 10, 5000})
                                            for (int legal : {1, 2}) {
                                                go.clock = clock;
                                                const SearchLimits limits =
                                                    go_search_limits(go, side, overhead, legal);
                                                ASSERT_GE(limits.hard_ms, 1);
                                                ASSERT_GE(limits.depth_limit, 1);
                                                ASSERT_LE(limits.depth_limit, 127);
                                                if (limits.soft_ms != NO_SOFT_LIMIT) {
                                                    ASSERT_GE(limits.soft_ms, 0);
                                                    ASSERT_LE(limits.soft_ms, limits.hard_ms);
                                                }
                                                // A clock of its own caps the hard limit:
                                                // at most what is left after the overhead,
                                                // or one iteration.
                                                const int64_t own = side == white ? v[2] : v[3];
                                                if (clock && v[1] < 1 && (v[0] < 1 || v[0] > 126)) {
                                                    ASSERT_NE(limits.soft_ms, NO_SOFT_LIMIT);
                                                    if (own > overhead)
                                                        ASSERT_LE(limits.hard_ms, own - overhead);
                                                    else
                                                        ASSERT_EQ(limits.depth_limit, 1);
                                                }
                                                ++combinations;
                                            }
                            }
    EXPECT_EQ(combinations, 24 * 279936);
}

TEST(HostileInput, HashValuesBeyondSixtyFourBitsDoNotWrap) {
    handle_setoption("setoption name Hash value 2");
    ASSERT_EQ(hash_size_mib, 2u);
    // Read modulo 2^32 or 2^64 these would be 1 or 3: a valid size.
    for (const char* value : {"4294967297", "4294967299", "18446744073709551617", "18446744073709551619",
                              "-18446744073709551615", "-4294967293", "36893488147419103233"}) {
        handle_setoption(std::string("setoption name Hash value ") + value);
        EXPECT_EQ(hash_size_mib, 2u) << value;
    }
    handle_setoption("setoption name Hash value 1");
}

TEST(HostileInput, PerftDepthBeyondAnyRunPrintsNothing) {
    // Such a count used to recurse, first move after first move, until the
    // stack ran out and the process crashed.
    EngineProcess engine;
    skip_banner(engine);
    for (const char* line : {"go perft 99999999999", "go perft 2147483647", "go perft 20000", "go perft 129",
                             "go perft -99999999999", "go perft 0"})
        EXPECT_TRUE(replies(engine, {line}).empty()) << line;
    EXPECT_EQ(replies(engine, {"go perft 1"}).size(), 25u);
}

// Sends the line, then "stop" and "isready": whether the search ended by
// itself or by the stop, exactly one "bestmove" with a legal move (or "0000"
// when there is none) comes before "readyok".
void expect_one_search(EngineProcess& engine, const std::string& line) {
    engine.send_line(line);
    engine.send_line("stop");
    const std::vector<std::string> lines = replies(engine, {});
    int bestmoves = 0;
    for (const std::string& reply : lines) {
        if (reply.rfind("bestmove ", 0) != 0) continue;
        ++bestmoves;
        EXPECT_TRUE(is_move_text(bestmove_of(reply))) << line << ": " << reply;
    }
    EXPECT_EQ(bestmoves, 1) << line;
}

TEST(HostileInput, HugeAndNegativeNumbersThroughTheEngine) {
    EngineProcess engine;
    skip_banner(engine);
    replies(engine, {"setoption name Hash value 1", "position startpos moves e2e4"});
    const char* go_fields[] = {"depth", "movetime", "wtime", "btime", "winc", "binc", "movestogo"};
    for (const char* field : go_fields) {
        for (const char* number : HUGE_NUMBERS)
            expect_one_search(engine, std::string("go ") + field + " " + number);
        for (const char* number : HUGE_NEGATIVES)
            expect_one_search(engine, std::string("go ") + field + " " + number);
        // Next to a short clock, which then decides.
        expect_one_search(engine, std::string("go btime 30 wtime 30 ") + field + " 99999999999");
    }
    // Negative depths and times: no limit that applies, or the floor of 1 ms.
    for (const char* line :
         {"go depth -1", "go depth -127", "go movetime -1000", "go movetime 0", "go wtime -1000 btime -1000",
          "go wtime 1000 btime -1000", "go wtime -1000 btime 1000", "go btime -5 binc -5 movestogo -5",
          "go wtime -1 btime -1 winc -2147483648 binc -2147483648", "go infinite depth -5",
          "go depth -5 movetime -5 wtime -5 btime -5"})
        expect_one_search(engine, line);

    for (const char* number : HUGE_NUMBERS)
        EXPECT_TRUE(replies(engine, {std::string("setoption name Hash value ") + number}).empty());
    for (const char* number : HUGE_NEGATIVES)
        EXPECT_TRUE(replies(engine, {std::string("setoption name Hash value ") + number}).empty());

    EXPECT_EQ(fen_after(engine, {}), AFTER_E4);
    engine.send_line("go depth 2");
    EXPECT_EQ(engine.read_until("bestmove").size(), 3u);
}

}  // namespace
