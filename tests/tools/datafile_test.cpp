/*
 * Exercises a compact game-record format end to end: packing start positions, encoding and
 * decoding records, writing and joining files, and replaying moves. Reproducible inputs come from
 * fixed FENs and seeded random play. Codec tests use arbitrary move values because they never
 * touch a board, while replay tests need the legal games that random_game produces. That helper
 * and the material test both load the shared position and game_history, so each setup overwrites
 * the previous board.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/position.h"
#include "tests/test_helpers.h"
#include "tools/datafile/game_format.h"
#include "tools/datafile/replay.h"

using namespace datafile;

namespace {

// The process id keeps test processes running at the same time from touching each other's files,
// while the same name within one process gives the same path again.
std::string temp_path(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("quillfen_datafile_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

// Plays `plies` random legal moves from `fen` (fewer if the game ends) and
// records them with made-up scores and flags; also returns, for every
// training position, the piece bitboards seen while playing.
GameRecord random_game(const std::string& fen, int plies, uint32_t seed,
                       std::vector<TrainingPosition>* expected = nullptr) {
    // One generator feeds every choice, so a seed fixes the whole game. Adding or reordering draws
    // changes every game built from that seed.
    std::mt19937 rng(seed);
    EXPECT_EQ(set_from_fen(position, game_history, fen), 0);
    GameRecord game;
    // The start must be packed before the loop, because make_move alters the position in place.
    game.start = pack_position(position);
    game.result = uint8_t(rng() % 3);
    game.termination = end_move_limit;
    std::vector<BoardState> states(plies);
    MoveList legal;
    for (int i = 0; i < plies; ++i) {
        generate_legal(position, legal);
        // Checkmate or stalemate leaves nothing to pick, and stopping here also avoids a modulo by
        // zero.
        if (legal.count() == 0) break;
        MoveEntry e;
        e.move = legal.moves[rng() % legal.count()];
        // The remainder is 0 to 64000, so scores run from -32000 to 32000 and fit in int16_t.
        // Converting to int before subtracting stops small remainders from wrapping as unsigned
        // values.
        e.score = int16_t(int(rng() % 64001) - 32000);
        e.train = rng() % 4 != 0;
        // The snapshot is taken before the move is made, so each score belongs to the position in
        // which the move was chosen.
        if (e.train && expected) expected->push_back(training_position(position, e.score, game.result));
        game.moves.push_back(e);
        make_move(position, e.move, states[i]);
    }
    return game;
}

// FilesJoinAndReportTruncation indexes the first five entries, and StopsAtAnIllegalMove relies on
// entry 0 being the normal starting position. The others bring in castling, en passant, pawns one
// step from promotion and a nonzero halfmove clock.
const char* const START_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 17 9",
};

}  // namespace

TEST(GameFormat, FenPacksAndUnpacksExactly) {
    // The move number is not stored; everything else survives.
    const struct {
        const char* fen;
        const char* expected;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1"},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 b kq - 17 9",
         "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 b kq - 17 1"},
        {"8/8/8/8/8/8/8/K6k b - - 99 80", "8/8/8/8/8/8/8/K6k b - - 99 1"},
        {"4k3/8/8/8/8/8/8/4K2R w K -", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
    };
    // A move number of 3, 9 or 80 comes back as 1. The last case has no clocks at all and gains "0
    // 1".
    for (const auto& c : cases) {
        PackedBoard board;
        ASSERT_TRUE(fen_to_packed(c.fen, board)) << c.fen;
        EXPECT_EQ(packed_to_fen(board), c.expected);
    }
    PackedBoard board;
    for (const char* bad :
         {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w",
          "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w", "8/8/8/8/8/8/8/K6k x",
          // The engine's reader: the castling and en-passant fields are
          // required, and a clock needs its move number.
          "8/8/8/8/8/8/8/K6k w", "8/8/8/8/8/8/8/K6k w - - 0",
          // More pieces than a packed board holds.
          "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/8/8/K6k w - - 0 1"})
        EXPECT_FALSE(fen_to_packed(bad, board)) << bad;
}

TEST(GameFormat, EncodeDecodeRoundTrip) {
    // Odd and even piece counts, an empty game, every flag pattern.
    for (const char* fen :
         {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "8/8/8/3k4/8/8/8/K6R b - - 3 1"}) {
        // The count of 300 does not fit in one byte, and zero checks a record with no moves.
        for (int n : {0, 1, 7, 8, 9, 300}) {
            GameRecord game;
            ASSERT_TRUE(fen_to_packed(fen, game.start));
            game.result = uint8_t(n % 3);
            game.termination = uint8_t(n % termination_count);
            // The largest score is 299 * 211 - 32000 = 31089, still inside int16_t. The training
            // flag repeats as true, false, true.
            for (int i = 0; i < n; ++i)
                game.moves.push_back({Move(i * 977 + 5), int16_t(i * 211 - 32000), i % 3 != 1});
            std::vector<uint8_t> bytes;
            encode_game(game, bytes);
            GameRecord back;
            // A successful decode returns the bytes consumed, 0 means more input is needed, and -1
            // means the bytes are invalid. The prefix loop below samples cuts at widening gaps: 0,
            // 1, 2, 3, 4, 6, 8, 11 and so on.
            ASSERT_EQ(decode_game(bytes.data(), bytes.size(), back), long(bytes.size()));
            EXPECT_EQ(back, game);
            // Every proper prefix asks for more bytes instead of decoding garbage.
            for (size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 4)
                EXPECT_EQ(decode_game(bytes.data(), cut, back), 0) << cut;
        }
    }
}

TEST(GameFormat, RejectsBytesThatCannotBeAGame) {
    GameRecord game;
    ASSERT_TRUE(fen_to_packed("8/8/8/3k4/8/8/8/K6R b - - 3 1", game.start));
    game.moves.push_back({Move(100), 5, true});
    std::vector<uint8_t> good;
    encode_game(game, good);

    // Each call starts from a fresh copy of the valid record, so a rejection can be due only to
    // the single byte changed.
    auto corrupt = [&](size_t offset, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[offset] = value;
        GameRecord back;
        return decode_game(bytes.data(), bytes.size(), back);
    };
    EXPECT_EQ(corrupt(1, 0xFF), -1);  // move count beyond the cap
    EXPECT_EQ(corrupt(2, 3), -1);  // result 3
    // Result and termination share this byte: 0xFC leaves the low two bits at result 0 and puts 63
    // in the upper six.
    EXPECT_EQ(corrupt(2, 0xFC), -1);  // unknown termination
    EXPECT_EQ(corrupt(11, 0xFC), -1);  // piece nibble 12 (no piece)
}

TEST(GameFormat, FilesJoinAndReportTruncation) {
    const std::string a = temp_path("a.qfg"), b = temp_path("b.qfg"), joined = temp_path("ab.qfg");
    std::vector<GameRecord> games;
    for (int i = 0; i < 5; ++i) {
        GameRecord g;
        ASSERT_TRUE(fen_to_packed(START_FENS[i], g.start));
        // Game lengths are 0, 40, 80, 120 and 160 moves, so the first file begins with an empty
        // game.
        for (int m = 0; m < 40 * i; ++m) g.moves.push_back({Move(m + i), int16_t(-m), m % 2 == 0});
        g.result = uint8_t(i % 3);
        games.push_back(g);
    }
    {
        GameWriter wa, wb;
        ASSERT_TRUE(wa.open(a));
        ASSERT_TRUE(wb.open(b));
        // Games 0 to 2 go to the first file and 3 to 4 to the second. Leaving the block destroys
        // both writers, and the size check and copying below need the complete files on disk.
        for (int i = 0; i < 5; ++i) ASSERT_TRUE((i < 3 ? wa : wb).write(games[i]));
    }
    // Appending to an existing file adds no second header.
    {
        const auto size_before = std::filesystem::file_size(b);
        GameWriter w;
        ASSERT_TRUE(w.open(b, true));
        ASSERT_TRUE(w.write(games[0]));
        ASSERT_TRUE(w.close());
        // The writer's byte count covers only what was written since this open, not what the file
        // already held.
        EXPECT_EQ(std::filesystem::file_size(b), size_before + w.bytes_written());
    }
    games.push_back(games[0]);
    {
        // Raw concatenation leaves the second file's header between two games, and the reader must
        // get past it without losing a record.
        std::ofstream out(joined, std::ios::binary);
        for (const std::string& part : {a, b}) {
            std::ifstream in(part, std::ios::binary);
            out << in.rdbuf();
        }
    }
    GameReader reader;
    ASSERT_TRUE(reader.open(joined));
    GameRecord g;
    size_t count = 0;
    while (reader.next(g)) {
        ASSERT_LT(count, games.size());
        EXPECT_EQ(g, games[count]);
        ++count;
    }
    EXPECT_EQ(count, games.size());
    // next() returns false both at a normal end and on failure, so only the error text tells them
    // apart.
    EXPECT_EQ(reader.error(), "");
    reader.close();

    // A file cut inside its last game yields the complete games, then an error.
    std::filesystem::resize_file(joined, std::filesystem::file_size(joined) - 3);
    ASSERT_TRUE(reader.open(joined));
    count = 0;
    while (reader.next(g)) ++count;
    EXPECT_EQ(count, games.size() - 1);
    EXPECT_NE(reader.error().find("truncated"), std::string::npos);
    reader.close();

    // A path that does not exist adds nothing to the result and does not disturb the valid entry.
    EXPECT_EQ(collect_data_files({a, std::filesystem::path(a).parent_path().string() + "/no-such-dir-xyz"}),
              std::vector<std::string>{a});
    for (const std::string& f : {a, b, joined}) std::filesystem::remove(f);
}

TEST(GameReplay, WrittenGamesReplayToTheSamePositions) {
    const std::string path = temp_path("replay.qfg");
    std::vector<TrainingPosition> expected;
    std::vector<GameRecord> games;
    {
        GameWriter writer;
        ASSERT_TRUE(writer.open(path));
        uint32_t seed = 1;
        for (const char* fen : START_FENS) {
            for (int i = 0; i < 4; ++i) {
                // Expected positions from all twenty games gather in one flat list, in the order
                // the games are written, so they can be compared by index after reading.
                games.push_back(random_game(fen, 150, seed++, &expected));
                ASSERT_TRUE(writer.write(games.back()));
            }
        }
    }
    GameReader reader;
    ASSERT_TRUE(reader.open(path));
    GameRecord g;
    std::vector<TrainingPosition> seen;
    size_t index = 0;
    while (reader.next(g)) {
        ASSERT_EQ(g, games[index++]);
        std::string error;
        // With false passed here, the callback must fire only for moves flagged for training,
        // since expected holds only those.
        ASSERT_TRUE(replay_game(
            g,
            [&](const Position& pos, int, const MoveEntry& e) {
                seen.push_back(training_position(pos, e.score, g.result));
            },
            false, &error))
            << error;
    }
    ASSERT_EQ(index, games.size());
    // Equal sizes must be established first, because the loop indexes both lists together.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(std::memcmp(seen[i].pieces, expected[i].pieces, sizeof seen[i].pieces), 0) << i;
        EXPECT_EQ(seen[i].key, expected[i].key) << i;
        EXPECT_EQ(seen[i].score, expected[i].score) << i;
        EXPECT_EQ(seen[i].result, expected[i].result) << i;
        EXPECT_EQ(seen[i].side_to_move, expected[i].side_to_move) << i;
    }
    std::filesystem::remove(path);
}

TEST(GameReplay, StopsAtAnIllegalMove) {
    GameRecord game = random_game(START_FENS[0], 10, 7);
    // The game must have at least five moves for this index to exist; the fixed seed keeps its
    // length stable. After two white moves a1 holds a rook or nothing, so a diagonal move to h8
    // cannot be legal.
    game.moves[4].move = build_move(SQ_A1, SQ_H8, quiet);
    int visited = 0;
    std::string error;
    EXPECT_FALSE(replay_game(
        game, [&](const Position&, int, const MoveEntry&) { ++visited; }, true, &error));
    // Plies count from zero, so 0 to 3 reach the callback and the bad move at ply 4 is rejected
    // before its own visit.
    EXPECT_EQ(visited, 4);
    EXPECT_NE(error.find("ply 4"), std::string::npos);
}

// Bare kings, or a single bishop or knight on the whole board, count as insufficient. One minor
// piece on each side does not, nor does a lone pawn or rook.
TEST(GameReplay, InsufficientMaterial) {
    const struct {
        const char* fen;
        bool insufficient;
    } cases[] = {
        {"8/8/8/3k4/8/8/3K4/8 w - - 0 1", true},   {"8/8/8/3k4/8/8/3KB3/8 w - - 0 1", true},
        {"8/8/8/3kn3/8/8/3K4/8 w - - 0 1", true},  {"8/8/8/3kn3/8/8/3KB3/8 w - - 0 1", false},
        {"8/8/8/3k4/8/8/3KP3/8 w - - 0 1", false}, {"8/8/8/3k4/8/8/3KR3/8 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(set_from_fen(position, game_history, c.fen), 0);
        EXPECT_EQ(insufficient_material(position), c.insufficient) << c.fen;
    }
}
