// "genfens", as OpenBench's data-generation workloads call it:
// `./engine "genfens N seed S book <None|FILE> [extra words]" quit`, then
// every line that starts with "info string genfens " is one start.
#include "uci/genfens.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/notation.h"
#include "core/position.h"
#include "tests/test_helpers.h"
#include "tests/uci/uci_dialogue.h"
#include "uci/startup.h"

namespace {

namespace fs = std::filesystem;

const std::string PREFIX = "info string genfens ";

std::vector<std::string> fields_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

// The first four fields: what identifies the position.
std::string position_part(const std::string& fen) {
    const std::vector<std::string> f = fields_of(fen);
    return f.size() < 4 ? fen : f[0] + " " + f[1] + " " + f[2] + " " + f[3];
}

// The FENs of a genfens run with these words, started as OpenBench does.
// Every line that a match runner would take is returned; `others` gets the
// rest (the banner first).
std::vector<std::string> genfens(const std::string& words, std::vector<std::string>* others = nullptr) {
    EngineProcess engine({"genfens " + words, "quit"});
    std::vector<std::string> fens;
    std::string line;
    while (engine.read_line(line, 120)) {
        if (line.rfind(PREFIX, 0) == 0)
            fens.push_back(line.substr(PREFIX.size()));
        else if (others)
            others->push_back(line);
    }
    EXPECT_EQ(engine.wait_exit(120), 0) << words;
    return fens;
}

// Every position (first four FEN fields) `plies` plies after `fen`.
std::set<std::string> reachable(const std::string& fen, int plies) {
    EXPECT_EQ(set_from_fen(engine_state().position, engine_state().game_history, fen), 0) << fen;
    std::set<std::string> found;
    std::vector<BoardState> states(plies + 1);
    const auto walk = [&](auto&& self, int depth) -> void {
        if (depth == plies) {
            found.insert(position_part(position_to_fen(engine_state().position)));
            return;
        }
        MoveList legal;
        generate_legal(engine_state().position, legal);
        for (Move m : legal) {
            make_move(engine_state().position, m, states[depth]);
            self(self, depth + 1);
            unmake_move(engine_state().position, m);
        }
    };
    walk(walk, 0);
    return found;
}

class ScratchBook {
public:
    explicit ScratchBook(const std::vector<std::string>& lines)
        : path_((fs::temp_directory_path() / ("quillfen_genfens_" + std::to_string(::getpid()) + "_" +
                                              std::to_string(counter++) + ".epd"))
                    .string()) {
        std::ofstream out(path_);
        for (const std::string& line : lines) out << line << "\n";
    }
    ~ScratchBook() { fs::remove(path_); }
    const std::string& path() const { return path_; }

private:
    static inline int counter = 0;
    std::string path_;
};

// The draws depend on the seed alone: not on the number of search threads,
// nor on what a threaded search before them left in its helpers' counters.
TEST(Genfens, DrawsDoNotDependOnTheThreads) {
    const std::vector<std::string> alone = genfens("12 seed 5 book None");
    EngineProcess engine(
        {"setoption name Threads value 4", "go nodes 60000", "genfens 12 seed 5 book None", "quit"});
    std::vector<std::string> threaded;
    std::string line;
    while (engine.read_line(line, 120))
        if (line.rfind(PREFIX, 0) == 0) threaded.push_back(line.substr(PREFIX.size()));
    EXPECT_EQ(engine.wait_exit(120), 0);
    ASSERT_EQ(alone.size(), 12u);
    EXPECT_EQ(threaded, alone);
}

TEST(Genfens, SameSeedSameStartsNLinesOfSixFields) {
    std::vector<std::string> others;
    const std::vector<std::string> first = genfens("20 seed 7 book None", &others);
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(genfens("20 seed 7 book None"), first);
    // The banner is the only other line, and none begins like a start.
    ASSERT_EQ(others.size(), 1u);
    EXPECT_NE(others[0].find("Quillfen"), std::string::npos);

    for (const std::string& fen : first) {
        const std::vector<std::string> f = fields_of(fen);
        ASSERT_EQ(f.size(), 6u) << fen;
        EXPECT_TRUE(is_number(f[4]) && is_number(f[5])) << fen;
        ASSERT_EQ(set_from_fen(engine_state().position, engine_state().game_history, fen), 0) << fen;
        MoveList legal;
        EXPECT_GT(generate_legal(engine_state().position, legal).count(), 0) << fen;
        // Eight random plies after the start position: white to move at
        // move 5.
        EXPECT_EQ(f[1], "w") << fen;
        EXPECT_EQ(f[5], "5") << fen;
    }
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size());

    // Another seed, other starts; a longer run begins with the same ones.
    EXPECT_NE(genfens("20 seed 8 book None"), first);
    const std::vector<std::string> longer = genfens("25 seed 7 book None");
    ASSERT_EQ(longer.size(), 25u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), longer.begin()));
}

TEST(Genfens, StartsAreTheRandomPliesAfterABookLineOrTheStartPosition) {
    const std::string line_a = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 7";
    const std::string line_b =
        "rnbqkb1r/pppp1ppp/5n2/4p3/2P5/2N5/PP1PPPPP/R1BQKBNR b KQkq - hmvc 3; fmvn 12;";
    const ScratchBook book({"# a comment", line_a, "", line_b});
    const std::set<std::string> from_a = reachable(line_a, 2), from_b = reachable(line_b, 2);
    const std::vector<std::string> fens = genfens("16 seed 3 book " + book.path() + " random-plies 2");
    ASSERT_EQ(fens.size(), 16u);
    for (const std::string& fen : fens) {
        const std::string part = position_part(fen);
        const bool a = from_a.count(part) > 0, b = from_b.count(part) > 0;
        EXPECT_TRUE(a || b) << fen << " is not two plies after a book line";
        // The move number goes on from the book line's.
        EXPECT_EQ(fields_of(fen)[5], a ? "8" : "13") << fen;
    }

    const std::set<std::string> from_start = reachable("startpos", 2);
    for (const std::string& fen : genfens("8 seed 3 book None random-plies 2")) {
        EXPECT_EQ(from_start.count(position_part(fen)), 1u) << fen;
        EXPECT_EQ(fields_of(fen)[5], "2") << fen;
    }
}

// A PGN book gives the position each game ends in, from its FEN tag where
// it has one; the random plies follow, and the move number goes on.
TEST(Genfens, APgnBookGivesTheFinalPositionOfEachGame) {
    const std::string after_italian = "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    const std::string after_endgame = "8/3k4/8/8/4P3/8/8/4K3 b - - 0 41";
    const ScratchBook book({"[Event \"one\"]", "",
                            "1. e4 e5 2. Nf3 {main line} Nc6 (2... d6) 3. Bc4 Bc5 1/2-1/2", "",
                            "[Event \"two\"]", "[SetUp \"1\"]", "[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 3 40\"]",
                            "", "40... Kd7 41. e4 *"});
    const std::set<std::string> from_italian = reachable(after_italian, 2),
                                from_endgame = reachable(after_endgame, 2);
    const std::vector<std::string> fens =
        genfens("16 seed 3 book " + book.path() + " random-plies 2 balance 0");
    ASSERT_EQ(fens.size(), 16u);
    std::set<bool> games;
    for (const std::string& fen : fens) {
        const std::string part = position_part(fen);
        const bool italian = from_italian.count(part) > 0, endgame = from_endgame.count(part) > 0;
        EXPECT_TRUE(italian || endgame) << fen << " is not two plies after a game of the book";
        EXPECT_EQ(fields_of(fen)[5], italian ? "5" : "42") << fen;
        games.insert(italian);
    }
    EXPECT_EQ(games.size(), 2u) << "both games give starts";
}

// OpenBench takes every line that begins like a start at once, and waits
// out a silence: a book it cannot use gets the reason in that form, alone.
TEST(Genfens, ABookItCannotUseGetsItsReasonAsOpenBenchReadsStarts) {
    std::vector<std::string> others;
    const std::vector<std::string> lines = genfens("64 seed 1 book /no/such/book.pgn", &others);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "error: the book /no/such/book.pgn does not exist");
    EXPECT_EQ(others.size(), 1u) << "the banner alone";
}

// A Fischer random book keeps its castling rights, written K/Q/k/q for the
// outermost rooks and as file letters for inner ones.
TEST(Genfens, FischerRandomBooksKeepTheirCastlingRights) {
    struct Row {
        const char* line;
        const char* start;
    };
    const Row rows[] = {
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
         "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9"},
        {"qrnnkrbb/pppppppp/8/8/8/8/PPPPPPPP/RKBNRNQB w KQkq - 0 1",
         "qrnnkrbb/pppppppp/8/8/8/8/PPPPPPPP/RKBNRNQB w KQkq - 0 1"},
        {"rr2k3/pppppppp/8/8/8/8/PPPPPPPP/4K1RR w Gb - 0 1",
         "rr2k3/pppppppp/8/8/8/8/PPPPPPPP/4K1RR w Gb - 0 1"},
    };
    for (const Row& row : rows) {
        const ScratchBook book({row.line});
        for (const std::string& fen : genfens("2 seed 1 book " + book.path() + " random-plies 0 balance 0"))
            EXPECT_EQ(fen, row.start) << row.line;
    }
}

TEST(Genfens, TheBalanceSearchDropsLopsidedStarts) {
    const std::string queen_up = "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const std::string even = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    const ScratchBook book({queen_up, even});
    // Without the search both lines come up (the draws depend on the seed
    // alone); with it, only the even one.
    const std::vector<std::string> unchecked =
        genfens("12 seed 5 book " + book.path() + " random-plies 0 balance 0");
    std::set<std::string> seen;
    for (const std::string& fen : unchecked) seen.insert(position_part(fen));
    EXPECT_EQ(seen, (std::set<std::string>{position_part(queen_up), position_part(even)}));
    for (const std::string& fen : genfens("12 seed 5 book " + book.path() + " random-plies 0"))
        EXPECT_EQ(position_part(fen), position_part(even));
    // No quick search at all draws as no balance check does.
    EXPECT_EQ(genfens("12 seed 5 book " + book.path() + " random-plies 0 balance-nodes 0"), unchecked);
}

TEST(Genfens, ALineItCannotTakeGetsOneErrorLine) {
    const ScratchBook empty({"# nothing but a comment"});
    const ScratchBook finished({"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"});  // black is mated
    const ScratchBook unreadable_fens({"not a position", "8/8/8 w - - 0 1"});
    const ScratchBook illegal_games({"[Event \"x\"]", "1. e4 e4 *", "1. Nf3 Nf6 2. Ke3 *"});
    const ScratchBook mated_in_pgn({"1. f3 e5 2. g4 Qh4# 0-1"});
    const struct {
        std::string line;
        std::string expected;
    } cases[] = {
        {"genfens", "the count is missing"},
        {"genfens 0", "the count must be a number from 1"},
        {"genfens -4 seed 1 book None", "the count must be a number from 1"},
        {"genfens ten seed 1 book None", "not 'ten'"},
        {"genfens 1000000001", "the count must be a number from 1 to 1000000000"},
        {"genfens 5 seed", "'seed' needs a value"},
        {"genfens 5 seed -3 book None", "the seed must be a whole number"},
        {"genfens 5 seed 18446744073709551616 book None", "the seed must be a whole number"},
        {"genfens 5 seed 1 book /no/such/book.epd", "the book /no/such/book.epd does not exist"},
        {"genfens 5 seed 1 book " + fs::temp_directory_path().string(), "is a folder, not a file"},
        {"genfens 5 seed 1 book " + empty.path(), "no opening lines in " + empty.path()},
        {"genfens 5 seed 1 book " + finished.path() + " random-plies 0", "can be played from"},
        {"genfens 5 seed 1 book " + unreadable_fens.path(), "can be played from"},
        {"genfens 5 seed 1 book " + illegal_games.path(), "no game of the PGN book"},
        {"genfens 5 seed 1 book " + illegal_games.path(),
         "(2 games have a FEN tag or a move that is not legal)"},
        {"genfens 5 seed 1 book " + mated_in_pgn.path(), "every one is a finished game"},
        {"genfens 5 seed 1 book None random-plies 1001", "random-plies must be a number from 0 to 1000"},
        {"genfens 5 seed 1 book None balance -1", "balance must be a number"},
        {"genfens 5 seed 1 book None balance-nodes x", "balance-nodes must be a number"},
        {"genfens 5 seed 1 book None threads 4", "unknown word 'threads'"},
        {"genfens 5 seed 1 book None verbose", "unknown word 'verbose'"},
    };
    EngineProcess engine;
    skip_banner(engine);
    for (const auto& c : cases) {
        const std::vector<std::string> lines = converse(engine, {c.line}, 120);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].rfind("info string genfens error: ", 0), 0u) << c.line << "\n" << lines[0];
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << c.line << "\n" << lines[0];
    }
    // The engine goes on as before.
    EXPECT_EQ(fen_after(engine, {"genfens 2 seed 1 book None"}),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

}  // namespace
