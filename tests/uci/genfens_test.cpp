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
        {"genfens 5 seed 1 book /no/such/book.epd", "cannot read the book '/no/such/book.epd'"},
        {"genfens 5 seed 1 book " + empty.path(), "no opening lines in the book"},
        {"genfens 5 seed 1 book " + finished.path() + " random-plies 0", "no playable start position"},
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
        EXPECT_EQ(lines[0].rfind("info string error: genfens: ", 0), 0u) << c.line << "\n" << lines[0];
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << c.line << "\n" << lines[0];
    }
    // The engine goes on as before.
    EXPECT_EQ(fen_after(engine, {"genfens 2 seed 1 book None"}),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

}  // namespace
