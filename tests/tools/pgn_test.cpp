// Match-runner PGN into game files: the text reader (plain and bzip2), the
// PGN reader, the conversion of a game with its comments into a record, and
// the whole path through the programs on games that fastchess played
// (tests/tools/fixtures), as OpenBench hands them back.
#include "tools/datafile/pgn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "search/score.h"
#include "search/wdl_model.h"
#include "tests/child_process.h"
#include "tools/datafile/game_format.h"
#include "tools/datafile/text_input.h"

using namespace datafile;

namespace {

namespace fs = std::filesystem;

// The paths start from the source folder the build passes in, so they don't depend on where the
// test is started. This constant must stay above the three that use it: globals of one file are
// initialised in the order they are written.
const std::string FIXTURES = std::string(QUILLFEN_SOURCE_DIR) + "/tests/tools/fixtures/";
const std::string FASTCHESS_PGN = FIXTURES + "fastchess_selfplay.pgn";
const std::string OPENBENCH_BZ2 = FIXTURES + "openbench_selfplay.pgn.bz2";
const std::string OPENBENCH_COMPACT_BZ2 = FIXTURES + "openbench_selfplay_compact.pgn.bz2";

// Holds a test's files and deletes them with the folder when the test's scope ends, also when an
// ASSERT returns early. The name depends on the process id alone, so two of these alive at once in
// one process would share a folder, and the first to go would delete the other's files. Each test
// therefore makes just one.
class ScratchFolder {
public:
    ScratchFolder() : folder(fs::temp_directory_path() / ("quillfen_pgn_" + std::to_string(::getpid()))) {
        fs::create_directories(folder);
    }
    ~ScratchFolder() { fs::remove_all(folder); }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    // Returns the full path, ready to hand to a reader or a program. The stream is a temporary
    // that closes at the end of its statement, so the text is on disk before the path is returned.
    // Binary mode keeps line ends such as "\r\n" exactly as given.
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

private:
    fs::path folder;
};

// A file that cannot be opened gives an empty string and no error, so a caller comparing two files
// must also check that they hold something.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Failures here are EXPECTs, which don't stop the caller: a test still has to check the number of
// games before it indexes them.
std::vector<PgnGame> read_games(const std::string& path) {
    PgnReader reader;
    EXPECT_TRUE(reader.open(path)) << reader.error();
    std::vector<PgnGame> games;
    // One PgnGame is filled again and again and copied out each time, so the reader must clear
    // what the last game left. A game without a closing marker that follows one ending in "*"
    // would otherwise inherit that result.
    for (PgnGame game; reader.next(game);) games.push_back(game);
    EXPECT_TRUE(reader.close()) << reader.error();
    return games;
}

TEST(TextInput, ReadsPlainAndBzip2TellingThemByTheirBytes) {
    ScratchFolder scratch;
    const std::string plain = scratch.write("plain.txt", "first\r\nsecond\n\nlast without a line feed");
    // The same object is opened four times below: plain, compressed, damaged and missing. Each
    // open has to drop the state and the error of the one before.
    TextInput input;
    ASSERT_TRUE(input.open(plain)) << input.error();
    EXPECT_FALSE(input.compressed());
    std::vector<std::string> lines;
    for (std::string line; input.read_line(line);) lines.push_back(line);
    EXPECT_TRUE(input.close());
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "last without a line feed"}));

    // A bzip2 file under any name: the same text as the plain games it was
    // made of starts with the same tag.
    const std::string renamed = scratch.path("renamed.pgn");
    fs::copy_file(OPENBENCH_BZ2, renamed);
    ASSERT_TRUE(input.open(renamed)) << input.error();
    EXPECT_TRUE(input.compressed());
    std::string line;
    ASSERT_TRUE(input.read_line(line));
    EXPECT_EQ(line, "[Event \"Fastchess Tournament\"]");
    // Starts at 1 because the Event line has already been read.
    size_t count = 1;
    while (input.read_line(line)) ++count;
    EXPECT_TRUE(input.close()) << input.error();
    EXPECT_GT(count, 6u * 14);

    // Cut short: the text ends early and closing says so.
    const std::string bytes = read_file(OPENBENCH_BZ2);
    // Half of the bytes keep the start of the file whole, so it is still recognised as bzip2 and
    // opens. The damage can only show once reading reaches the cut, which is why the loop below
    // runs to the end before the close is checked.
    const std::string damaged = scratch.write("damaged.pgn.bz2", bytes.substr(0, bytes.size() / 2));
    ASSERT_TRUE(input.open(damaged));
    while (input.read_line(line)) {
    }
    EXPECT_FALSE(input.close());
    EXPECT_NE(input.error().find("damaged"), std::string::npos) << input.error();

    EXPECT_FALSE(input.open(scratch.path("missing.pgn")));
    EXPECT_NE(input.error().find("cannot read"), std::string::npos);
}

TEST(PgnReader, SplitsGamesAndKeepsTheMainLineWithItsComments) {
    ScratchFolder scratch;
    // Game a packs the awkward syntax together: a move number with no space after it, a comment
    // broken over a line end, nested variations, a "2..." number, a "$1" mark, a ";" comment and a
    // "%" line. Game b is unfinished, c lacks its closing marker, and d has no blank line between
    // tags and moves.
    const std::string path =
        scratch.write("games.pgn",
                      "[Event \"a\"]\n"
                      "[White \"x \\\"quoted\\\"\"]\n"
                      "[Result \"1-0\"]\n"
                      "\n"
                      "1.e4 {a comment\n"
                      "over two lines} e5 2. Nf3 (2. f4 exf4 {in a variation} (3. Bc4)) 2...\n"
                      "Nc6 $1 ; to the end of the line Nf6\n"
                      "% an escaped line\n"
                      "3. Bb5 {first} {second} 1-0\n"
                      "[Event \"b\"]\n"
                      "[Result \"*\"]\n"
                      "\n"
                      "1. d4 *\n"
                      "\n"
                      "[Event \"c\"]\n"
                      "\n"
                      "1. c4 c5\n"
                      "[Event \"d\"]\n"
                      "1. e4 1/2-1/2\n");
    const std::vector<PgnGame> games = read_games(path);
    ASSERT_EQ(games.size(), 4u);

    const PgnGame& a = games[0];
    EXPECT_EQ(a.tag("Event"), "a");
    EXPECT_EQ(a.tag("White"), "x \"quoted\"");
    EXPECT_EQ(a.tag("Result"), "1-0");
    // An absent tag reads as an empty string, so callers cannot tell it from a tag that is present
    // but empty.
    EXPECT_EQ(a.tag("FEN"), "");
    EXPECT_EQ(a.result, "1-0");
    std::vector<std::string> sans, comments;
    // Both lists grow in step, so entry i of each belongs to the same move. Nc6 must have an empty
    // comment: "in a variation" goes with the dropped line, and the text after ";" is not kept.
    // The two comments after Bb5 are joined by a space.
    for (const PgnMove& m : a.moves) sans.push_back(m.san), comments.push_back(m.comment);
    EXPECT_EQ(sans, (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6", "Bb5"}));
    EXPECT_EQ(comments, (std::vector<std::string>{"a comment over two lines", "", "", "", "first second"}));

    EXPECT_EQ(games[1].tag("Event"), "b");
    EXPECT_EQ(games[1].result, "*");
    ASSERT_EQ(games[1].moves.size(), 1u);
    // No closing marker: the next tag line starts the next game.
    EXPECT_EQ(games[2].tag("Event"), "c");
    EXPECT_EQ(games[2].result, "");
    EXPECT_EQ(games[2].moves.size(), 2u);
    EXPECT_EQ(games[3].tag("Event"), "d");
    EXPECT_EQ(games[3].result, "1/2-1/2");
}

// Builds a game as the reader would deliver it, without any text to parse. "startpos" adds no FEN
// tag, so the conversion has to fall back on the usual start position. The result goes into both
// the tag and the closing marker, so they agree unless a test changes one afterwards. Move
// comments are left empty.
PgnGame one_game(const std::string& fen, const std::vector<std::string>& sans, const std::string& result,
                 const std::vector<std::pair<std::string, std::string>>& tags = {}) {
    PgnGame game;
    game.tags = tags;
    if (fen != "startpos") game.tags.push_back({"FEN", fen});
    game.tags.push_back({"Result", result});
    for (const std::string& san : sans) game.moves.push_back({san, ""});
    game.result = result;
    return game;
}

TEST(PgnToGame, ScoresAndTrainingFlagsFollowTheMoveComments) {
    const char* const BLACK_TO_MOVE = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    // A capture changes the material: the figure belongs to the position before it.
    const char* const PAWNS_MEET = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2";
    // printed: `score` is the comment's figure (white's view), which the
    // stored score must print as again at the position's material; else
    // `score` is the stored score itself.
    const struct {
        const char* fen;
        const char* san;
        const char* comment;
        // The flag is separate from the score: a capture commented "+5.00/8" still stores its
        // score but is not marked for training.
        bool train;
        // A zero has to use the false form, because the printed form also demands that the stored
        // score differ from the figure, and 0 is 0 on both scales.
        bool printed;
        int score;
        const char* why;
    } cases[] = {
        {"startpos", "e4", "+0.35/12 0.003s, n=1579, sd=7", true, true, 35, "fastchess's comment"},
        {BLACK_TO_MOVE, "e5", "+0.35/12 0.003s, n=1579, sd=7", true, true, -35,
         "black's view turned to white's"},
        {"startpos", "e4", "-1.07/5", true, true, -107, "OpenBench's compact comment"},
        {"startpos", "e4", "+0.35/12, line=e2e4 e7e5", true, true, 35, "compact, with a line"},
        {"startpos", "e4", "0.00/6 0.000s, n=1028, sd=9", true, false, 0, "a zero has no sign"},
        {"startpos", "e4", "+0.35/12 0.003s, n=1, sd=3, White wins by adjudication", true, true, 35,
         "the last move"},
        {"startpos", "e4", "+0.35/0 0.001s, n=3, sd=0", false, true, 35, "depth 0: no iteration completed"},
        {"startpos", "e4", "book", false, false, 0, "a book move"},
        {"startpos", "e4", "unknown", false, false, 0, "no score"},
        {"startpos", "e4", "", false, false, 0, "no comment"},
        {"startpos", "e4", "0.35", false, false, 0, "no depth"},
        {"startpos", "e4", "+150.00/20", true, true, 15000, "a large figure within the search's scores"},
        {"startpos", "e4", "+318.72/20", false, false, mate_bound, "beyond them: held there and not trained"},
        {BLACK_TO_MOVE, "e5", "+400.00/20", false, false, -mate_bound, "far beyond, from black's view"},
        // So is one whose centipawns pass 2^31 or 2^32, which an int wraps.
        {"startpos", "e4", "+21474836.48/5", false, false, mate_bound, "2^31 centipawns"},
        {"startpos", "e4", "+42949672.96/5", false, false, mate_bound, "2^32 centipawns"},
        {BLACK_TO_MOVE, "e5", "+999999999.99/5", false, false, -mate_bound,
         "the most digits a comment holds"},
        {"startpos", "e4", "-999999999/5", false, false, -mate_bound, "nine digits, no fraction"},
        {"startpos", "e4", "+M3/5 0.001s, n=2958, sd=3", false, false, mate_score - 5,
         "mating in 3 moves (5 plies)"},
        {BLACK_TO_MOVE, "e5", "-M2/127 0.001s", false, false, mate_score - 4,
         "black mated in 2 moves (4 plies)"},
        // A mate too far for the band of mate scores stays one, at its edge.
        {"startpos", "e4", "+M999999999/5", false, false, mate_bound + 1, "a mate of nine digits"},
        {BLACK_TO_MOVE, "e5", "-M999999999/5", false, false, mate_bound + 1, "black mated in nine digits"},
        {PAWNS_MEET, "exd5", "+5.00/8", false, true, 500, "a capture"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "+0.50/8", false, true, 50, "en passant"},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8=N", "+9.00/8", false, true, 900, "a promotion"},
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "Kd1", "-0.50/8", false, true, -50, "in check"},
        {"4k3/8/8/8/8/8/4P3/4K2R w K - 0 1", "O-O", "+0.50/8", true, true, 50, "castling is quiet"},
    };
    // The record and the states are reused for every row, so the conversion must empty them
    // itself. The check for exactly one move would catch moves left from the row before.
    GameRecord record;
    std::vector<BoardState> states;
    for (const auto& c : cases) {
        PgnGame game = one_game(c.fen, {c.san}, "1/2-1/2");
        game.moves[0].comment = c.comment;
        const PgnVerdict verdict = pgn_to_game(game, record, states);
        ASSERT_EQ(verdict.kind, PgnVerdict::taken) << c.why << ": " << verdict.why;
        ASSERT_EQ(record.moves.size(), 1u) << c.why;
        EXPECT_EQ(record.moves[0].train, c.train) << c.why;
        if (!c.printed) {
            // Mates are counted in plies, from the mover's view in the comment and white's in the
            // record. White's "+M3" is 2 * 3 - 1 = 5 plies, the last being white's own move.
            // Black's "-M2" is 2 * 2 = 4, as white moves last there too, and the score is positive
            // because white wins.
            EXPECT_EQ(record.moves[0].score, c.score) << c.why;
            continue;
        }
        // This position is set up before the move is played, since the comment's figure was
        // printed with that material. The check after it catches an import that stores the
        // centipawns unconverted.
        Position pos;
        GameHistory history;
        ASSERT_EQ(set_from_fen(pos, history, c.fen), 0) << c.fen;
        EXPECT_EQ(printed_centipawns(record.moves[0].score, wdl_material(pos)), c.score) << c.why;
        // On the search's scale, not the printed one.
        EXPECT_NE(record.moves[0].score, c.score) << c.why;
    }
}

// The engine prints a search score on the model's scale, a match runner
// writes it into its PGN in pawns, and the import reads it back: the stored
// score is the search's to within the printed figure's resolution, and it
// prints as that figure again.
TEST(PgnToGame, PrintedScoresComeBackOnTheSearchScale) {
    // The moves are quiet and no king stands in check, so every score of every position must come
    // back marked for training.
    const std::pair<const char*, const char*> positions[] = {
        {"startpos", "Nf3"},  // the most material
        {"r1bqk2r/pp3ppp/2n2n2/3p4/3P4/2N2N2/PP3PPP/R1BQK2R w KQkq - 0 9", "a3"},  // a middlegame
        {"8/5pk1/6p1/8/3R4/6P1/5PK1/2r5 b - - 0 40", "Kf6"},  // a rook ending, black
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e3"},  // below the model's least
    };
    const int scores[] = {0, 1, -1, 7, -13, 50, 99, -100, 137, 250, -333, 480, 1000, -2500, 12000};
    GameRecord record;
    std::vector<BoardState> states;
    for (const auto& [fen, san] : positions) {
        Position pos;
        GameHistory history;
        ASSERT_EQ(set_from_fen(pos, history, fen), 0) << fen;
        const int material = wdl_material(pos);
        // One printed centipawn covers a / 100 units of the search's scale. Rounding to the
        // nearest loses up to half of that, a / 200, and rounding the stored score to an integer
        // loses up to 0.5 more. With a at 300 the allowed difference would be 1.5 + 0.5 = 2.
        const double a = wdl_a(material);
        for (const int score : scores) {
            const int printed = printed_centipawns(score, material);
            char comment[64];
            // The sign is written apart from the digits because integer division loses it: -7 /
            // 100 is 0, and the comment must read "-0.07". The two-digit field keeps 7 from
            // turning into "0.7", which is 70 centipawns.
            std::snprintf(comment, sizeof comment, "%s%d.%02d/14 0.100s, n=52011, sd=20",
                          printed < 0 ? "-" : "+", std::abs(printed) / 100, std::abs(printed) % 100);
            PgnGame game = one_game(fen, {san}, "1/2-1/2");
            game.moves[0].comment = comment;
            ASSERT_EQ(pgn_to_game(game, record, states).kind, PgnVerdict::taken) << fen << " " << comment;
            // Comments give the mover's view and records white's, so black's stored score is
            // turned back before it is compared with the search score.
            const int stored = pos.side_to_move == white ? record.moves[0].score : -record.moves[0].score;
            EXPECT_TRUE(record.moves[0].train) << fen << " " << comment;
            EXPECT_LE(std::abs(stored - score), a / 200 + 0.5) << fen << " " << score << " " << comment;
            EXPECT_EQ(printed_centipawns(stored, material), printed) << fen << " " << score << " " << comment;
        }
    }
}

TEST(PgnToGame, TakesSkipsOrRejectsAndNamesTheEnding) {
    const std::vector<std::string> FOOLS_MATE = {"f3", "e5", "g4", "Qh4#"};
    // The board decides the ending first: the start position stands before ply 1, after ply 4 and
    // after ply 8, which makes three, and a clock of 99 plus Rh2 makes 100. If nothing on the
    // board ends the game, the result counts as adjudicated. Games without a usable result or of
    // another variant are skipped; those with an illegal move or position are rejected.
    const struct {
        PgnGame game;
        PgnVerdict::Kind kind;
        uint8_t result, termination;  // when taken
        const char* why;
    } cases[] = {
        {one_game("startpos", FOOLS_MATE, "0-1"), PgnVerdict::taken, black_wins, end_checkmate, "mate"},
        {one_game("7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", {"Qf7"}, "1/2-1/2"), PgnVerdict::taken, draw,
         end_stalemate, "stalemate"},
        {one_game("4k3/8/8/8/8/8/3n4/4K3 w - - 0 1", {"Kxd2"}, "1/2-1/2"), PgnVerdict::taken, draw,
         end_insufficient_material, "bare kings"},
        {one_game("startpos", {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"}, "1/2-1/2"),
         PgnVerdict::taken, draw, end_threefold, "the start position a third time"},
        {one_game("8/8/3k4/8/8/3K4/8/7R w - - 99 1", {"Rh2"}, "1/2-1/2"), PgnVerdict::taken, draw,
         end_fifty_moves, "the hundredth reversible ply"},
        {one_game("startpos", {"e4"}, "1-0"), PgnVerdict::taken, white_wins, end_adjudicated_win,
         "adjudicated: nothing on the board ends it"},
        {one_game("startpos", {"e4"}, "1/2-1/2"), PgnVerdict::taken, draw, end_adjudicated_draw, "a draw"},
        {one_game("startpos", {"e4"}, "1-0", {{"Termination", "adjudication"}}), PgnVerdict::taken,
         white_wins, end_adjudicated_win, "fastchess's adjudication"},
        {one_game("startpos", {"e4"}, "*"), PgnVerdict::skipped, 0, 0, "unfinished"},
        {one_game("startpos", {"e4"}, ""), PgnVerdict::skipped, 0, 0, "no closing marker"},
        {one_game("startpos", {"e4"}, "0-1", {{"Termination", "time forfeit"}}), PgnVerdict::skipped, 0, 0,
         "lost on time"},
        {one_game("startpos", {"e4"}, "0-1", {{"Termination", "illegal move"}}), PgnVerdict::skipped, 0, 0,
         "an illegal move"},
        {one_game("startpos", {"e4"}, "0-1", {{"Termination", "abandoned"}}), PgnVerdict::skipped, 0, 0,
         "a disconnection"},
        {one_game("startpos", {"e4"}, "1-0", {{"Variant", "fischerandom"}}), PgnVerdict::skipped, 0, 0,
         "another variant"},
        {one_game("startpos", {"e4", "e5", "Ke3"}, "1-0"), PgnVerdict::rejected, 0, 0, "an illegal move"},
        {one_game("8/8/8/8/8/8/8/8 w - - 0 1", {}, "1-0"), PgnVerdict::rejected, 0, 0, "no kings"},
    };
    GameRecord record;
    std::vector<BoardState> states;
    for (const auto& c : cases) {
        const PgnVerdict verdict = pgn_to_game(c.game, record, states);
        EXPECT_EQ(verdict.kind, c.kind) << c.why << ": " << verdict.why;
        // The record means something only for a taken game. The second condition matters because
        // the EXPECT above doesn't stop the loop: after a wrong verdict the record may still hold
        // an earlier row's game.
        if (c.kind != PgnVerdict::taken || verdict.kind != PgnVerdict::taken) continue;
        EXPECT_EQ(record.result, c.result) << c.why;
        EXPECT_EQ(record.termination, c.termination) << c.why;
        EXPECT_EQ(record.moves.size(), c.game.moves.size()) << c.why;
    }
    // Results that disagree.
    PgnGame disagreeing = one_game("startpos", {"e4"}, "1-0");
    // Only the closing marker changes; the Result tag still says "1-0".
    disagreeing.result = "0-1";
    EXPECT_EQ(pgn_to_game(disagreeing, record, states).kind, PgnVerdict::rejected);
}

// ---------------------------------------------------------------- programs

TEST(ImportPgnProgram, MatchGamesBecomeTrainingData) {
    ScratchFolder scratch;
    // The same six games as fastchess wrote them and as OpenBench hands them
    // back (verbose and compact comments, bzip2): the same game file.
    std::vector<std::string> outputs;
    for (const std::string& input : {FASTCHESS_PGN, OPENBENCH_BZ2, OPENBENCH_COMPACT_BZ2}) {
        // The number of outputs so far names the file: games0.qfg, games1.qfg, games2.qfg. The
        // first is used again below for the statistics and the training.
        const std::string out = scratch.path("games" + std::to_string(outputs.size()) + ".qfg");
        const ProgramOutcome r = run_program({QUILLFEN_DATAFILE, "import-pgn", "-o", out, input});
        EXPECT_EQ(r.status, 0) << input << "\n" << r.err;
        // The open bracket ends the number, so a count such as 60 cannot pass for 6.
        EXPECT_NE(r.out.find("read 6 games: imported 6 ("), std::string::npos) << r.out;
        outputs.push_back(read_file(out));
    }
    // Without this, three empty or unreadable files would compare as equal. The comparisons after
    // it are byte for byte, so nothing that only the verbose comments hold, such as times and node
    // counts, may reach the game file.
    ASSERT_GT(outputs[0].size(), 8u);
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[2], outputs[0]);

    const std::string data = scratch.path("games0.qfg");
    ProgramOutcome stats = run_program({QUILLFEN_DATAFILE, "stats", "--replay", data});
    EXPECT_EQ(stats.status, 0) << stats.err;
    EXPECT_NE(stats.out.find("games               6\n"), std::string::npos) << stats.out;
    EXPECT_NE(stats.out.find("replay failures     0\n"), std::string::npos) << stats.out;
    // Two mates, a repetition and a bare-kings draw are in these games.
    EXPECT_NE(stats.out.find("checkmate 2"), std::string::npos) << stats.out;

    // The folder is not created here, so the trainer has to make it.
    const std::string run_folder = scratch.path("run");
    const ProgramOutcome train =
        run_program({QUILLFEN_TRAINER, "train", "--data", data, "--out", run_folder, "--epochs", "1"});
    EXPECT_EQ(train.status, 0) << train.err;
    // The exact size shows that a whole network was written. A missing file makes file_size throw,
    // which fails the test as well.
    EXPECT_EQ(fs::file_size(run_folder + "/net.bin"), 15763472u);

    // A folder gives its PGN files, compressed or not.
    const std::string folder = scratch.path("pgns");
    fs::create_directories(folder);
    fs::copy_file(FASTCHESS_PGN, folder + "/a.pgn");
    fs::copy_file(OPENBENCH_BZ2, folder + "/b.pgn.bz2");
    const ProgramOutcome both =
        run_program({QUILLFEN_DATAFILE, "import-pgn", "-o", scratch.path("both.qfg"), folder});
    EXPECT_EQ(both.status, 0) << both.err;
    // Both files hold the same six games and all twelve are imported: the importer does not drop
    // duplicates.
    EXPECT_NE(both.out.find("read 12 games: imported 12 ("), std::string::npos) << both.out;
}

TEST(ImportPgnProgram, FailuresAreReportedAndCountedNotHidden) {
    ScratchFolder scratch;
    // One game for each outcome. The first is rejected, since after e4 and e5 the king cannot go
    // from e1 to e3, and that move is ply 3. The second is skipped as unfinished. The third, a
    // mate, is imported, which shows that a bad game doesn't stop the ones after it.
    const std::string bad = scratch.write("bad.pgn",
                                          "[Result \"1-0\"]\n\n1. e4 {+0.10/5} e5 2. Ke3 1-0\n\n"
                                          "[Result \"*\"]\n\n1. d4 *\n\n"
                                          "[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n");
    const ProgramOutcome r =
        run_program({QUILLFEN_DATAFILE, "import-pgn", "-o", scratch.path("out.qfg"), bad});
    // The status is 1 even though a game was imported, so a script notices. The error output names
    // the file, the game counted from 1 and the ply, while the totals go to the standard output.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(bad + ": game 1: no legal move 'Ke3' at ply 3"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("imported 1 ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("skipped 1 ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rejected 1;"), std::string::npos) << r.out;

    const std::string bytes = read_file(OPENBENCH_BZ2);
    // The same cut as in the text reader's test, here to show that the reader's error gets through
    // to the program's status and messages.
    const std::string damaged = scratch.write("damaged.pgn.bz2", bytes.substr(0, bytes.size() / 2));
    const ProgramOutcome d =
        run_program({QUILLFEN_DATAFILE, "import-pgn", "-o", scratch.path("out.qfg"), damaged});
    EXPECT_EQ(d.status, 1);
    EXPECT_NE(d.err.find("damaged"), std::string::npos) << d.err;
}

}  // namespace
