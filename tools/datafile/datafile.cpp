// datafile: inspect, count, convert and deduplicate self-play game files.
//
//   datafile stats [--replay] PATH...        counts (and with --replay: legality, unique positions)
//   datafile dump [--all] [-o OUT] PATH...   one text line per training position
//   datafile games [-o OUT] PATH...          one text line per game
//   datafile merge [--dedup] -o OUT PATH...  join files, optionally dropping repeated games
//   datafile dedup -o OUT PATH...            the same as merge --dedup
//   datafile import-pgn -o OUT PATH...       games of a match runner's PGN files (plain or bzip2)
//
// PATH is a file or a directory (every *.qfg file below it; for import-pgn
// every *.pgn and *.bz2 file).
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/notation.h"
#include "core/startup.h"
#include "tools/arguments/arguments.h"
#include "tools/datafile/game_format.h"
#include "tools/datafile/pgn.h"
#include "tools/datafile/replay.h"
#include "tools/output/output_file.h"

using namespace datafile;

namespace {

// The parser prints this text verbatim. The option names in it are typed by hand, so a change to
// the declarations in parse() has to be repeated here.
const char* HELP = R"(usage: datafile COMMAND [OPTIONS] PATH...

Inspects and converts self-play game files (*.qfg). PATH is a file or a
directory; directories contribute every *.qfg file below them.

commands:
  stats [--replay]          games, moves, training positions, bytes per position,
                            results and how games ended. --replay also plays every
                            game through the move generator (checks legality) and
                            counts distinct training positions.
  dump [--all] [-o OUT]     one line per training position (every position with
                            --all): "FEN | score | result", score in centipawns from
                            white's view, result 1.0 / 0.5 / 0.0 for white.
  games [-o OUT]            one line per game: start FEN, result, how it ended,
                            then "move score" pairs; a '*' after the score marks a
                            position used for training.
  merge [--dedup] -o OUT    writes all games into one file; --dedup keeps only the
                            first copy of identical games (same start and moves).
  dedup -o OUT              the same as merge --dedup.
  import-pgn -o OUT         reads PGN files (plain or bzip2; a directory gives its
                            *.pgn and *.bz2 files) of games played by a match
                            runner with score comments ({+0.35/12 ...}, {book},
                            {unknown}) and writes them as games, flagged for
                            training as datagen flags its own. Games that are
                            unfinished or ended by a fault are skipped.

Progress goes to stderr, results to stdout (or OUT).
)";

// Gives the score from white's side; a value that is neither a white win nor a draw is shown as a
// black win.
const char* result_text(uint8_t result) {
    return result == white_wins ? "1.0" : result == draw ? "0.5" : "0.0";
}

// Rate-limited progress line on stderr.
class Progress {
public:
    explicit Progress(size_t files) : file_count(files), start(std::chrono::steady_clock::now()) {}

    // Called after every game, so the clock decides whether to print: at most one line a second
    // unless `force` is set. The rate shown is the average since construction, not the current
    // speed.
    void update(size_t file_index, uint64_t games, uint64_t positions, bool force = false) {
        auto now = std::chrono::steady_clock::now();
        if (!force && now - last < std::chrono::milliseconds(1000)) return;
        last = now;
        double seconds = std::chrono::duration<double>(now - start).count();
        // The carriage return rewrites the same terminal line, and the trailing spaces cover what
        // a longer line left behind. `file_index` counts from 0, so index 2 of 3 files shows
        // "3/3".
        std::fprintf(stderr, "\rfile %zu/%zu  games %" PRIu64 "  positions %" PRIu64 "  %.0f positions/s   ",
                     std::min(file_index + 1, file_count), file_count, games, positions,
                     seconds > 0 ? positions / seconds : 0.0);
        // The forced call is the last one. Its newline leaves the finished line standing, so that
        // later output starts on a line of its own.
        if (force) std::fputc('\n', stderr);
    }

private:
    size_t file_count;
    std::chrono::steady_clock::time_point start, last{};
};

// What parse() hands to main(). After it, `command` is never "dedup": that word is turned into
// "merge" with `dedup` set. An empty `output` means stdout for dump and games.
struct Options {
    std::string command;
    std::string output;
    bool replay = false, all = false, dedup = false;
    std::vector<std::string> paths;
};

// Reads the command line, with each command's own options, and checks the
// files it names; ends the program (status 2) on anything it cannot take.
void parse(int argc, char** argv, Options& o) {
    arguments::Parser parser("datafile", HELP);
    // The command has to be known first, since it decides which options are declared. "--replay"
    // after dump is therefore an unknown option.
    o.command = parser.command(argc, argv, {"stats", "dump", "games", "merge", "dedup", "import-pgn"});
    if (o.command == "stats") parser.flag("--replay", o.replay);
    if (o.command == "dump") parser.flag("--all", o.all);
    if (o.command == "merge") parser.flag("--dedup", o.dedup);
    if (o.command != "stats") {
        // Both spellings write to the same variable, so if both are given the later one wins.
        parser.text("-o", o.output);
        parser.text("--output", o.output);
    }
    parser.positional_texts("PATH", o.paths);
    // Starts at 2 because argv[1] is the command.
    parser.parse(argc, argv, 2);
    // Done before the check for -o, so that dedup falls under the same rule as merge.
    if (o.command == "dedup") o.command = "merge", o.dedup = true;
    // These two commands write game files and never fall back to stdout. The message uses argv[1],
    // so a user who typed "dedup" reads "dedup" and not "merge".
    if ((o.command == "merge" || o.command == "import-pgn") && o.output.empty())
        arguments::fail(std::string(argv[1]) + " needs -o OUT");
    for (const std::string& path : o.paths) arguments::require_input_path("PATH", path);
    if (!o.output.empty()) arguments::require_output_file("-o", o.output);
}

// Calls visit(game, reader) for every game of every file, until it returns
// false (the output failed: reading on would be work for nothing); false if
// any file had an error.
template <typename Visit> bool for_each_game(const std::vector<std::string>& files, Progress& progress,
                                             uint64_t& games, uint64_t& positions, Visit visit) {
    bool ok = true;
    GameRecord game;
    bool go_on = true;
    for (size_t f = 0; f < files.size() && go_on; ++f) {
        GameReader reader;
        if (!reader.open(files[f])) {
            std::fprintf(stderr, "\nerror: %s\n", reader.error().c_str());
            ok = false;
            continue;
        }
        while (go_on && reader.next(game)) {
            ++games;
            positions += game.training_positions();
            go_on = visit(game, reader);
            progress.update(f, games, positions);
        }
        if (go_on && !reader.error().empty()) {
            std::fprintf(stderr, "\nerror: %s: %s\n", files[f].c_str(), reader.error().c_str());
            ok = false;
        }
    }
    progress.update(files.size() - 1, games, positions, true);
    return ok;
}

// The text output of dump and games: -o OUT (through a temporary file that
// takes its place when all of it is written, tools/output/output_file.h) or
// standard output.
bool open_text_output(const std::string& path, output::OutputFile& out) {
    if (path.empty()) {
        out.open_standard_output();
        return true;
    }
    if (out.open(path)) return true;
    std::fprintf(stderr, "error: %s\n", out.error().c_str());
    return false;
}

// Ends an output: true when all of it was written, otherwise false after
// its one error line.
bool finish_output(output::OutputFile& out) {
    if (out.commit()) return true;
    std::fprintf(stderr, "error: %s\n", out.error().c_str());
    return false;
}

int run_stats(const Options& o, const std::vector<std::string>& files) {
    uint64_t games = 0, positions = 0, moves = 0, bytes = 0, replay_failures = 0;
    uint64_t results[3] = {}, endings[termination_count] = {};
    std::unordered_set<uint64_t> keys;
    Progress progress(files.size());
    bool ok = for_each_game(files, progress, games, positions, [&](const GameRecord& g, const GameReader& r) {
        moves += g.moves.size();
        bytes += r.raw_size();
        ++results[g.result];
        ++endings[g.termination];
        if (o.replay) {
            std::string error;
            if (!replay_game(
                    g, [&](const Position& pos, int, const MoveEntry&) { keys.insert(pos.state->key); },
                    false, &error)) {
                ++replay_failures;
                std::fprintf(stderr, "\ngame %" PRIu64 ": %s\n", games, error.c_str());
            }
        }
        return true;
    });
    std::printf("files               %zu\n", files.size());
    std::printf("games               %" PRIu64 "\n", games);
    std::printf("moves stored        %" PRIu64 "  (%.1f per game)\n", moves,
                games ? double(moves) / games : 0.0);
    std::printf("training positions  %" PRIu64 "  (%.1f%% of moves)\n", positions,
                moves ? 100.0 * positions / moves : 0.0);
    std::printf("bytes               %" PRIu64 "  (%.2f per move, %.2f per training position)\n", bytes,
                moves ? double(bytes) / moves : 0.0, positions ? double(bytes) / positions : 0.0);
    std::printf("results             white %" PRIu64 "  draw %" PRIu64 "  black %" PRIu64 "\n", results[2],
                results[1], results[0]);
    std::printf("endings            ");
    for (int t = 0; t < termination_count; ++t)
        if (endings[t]) std::printf(" %s %" PRIu64, termination_name(uint8_t(t)), endings[t]);
    std::printf("\n");
    if (o.replay) {
        std::printf("replay failures     %" PRIu64 "\n", replay_failures);
        std::printf("distinct positions  %zu  (%.1f%% of training positions)\n", keys.size(),
                    positions ? 100.0 * keys.size() / positions : 0.0);
    }
    return ok && replay_failures == 0 ? 0 : 1;
}

int run_dump(const Options& o, const std::vector<std::string>& files) {
    output::OutputFile out;
    if (!open_text_output(o.output, out)) return 1;
    uint64_t games = 0, positions = 0, failures = 0;
    Progress progress(files.size());
    bool ok = for_each_game(files, progress, games, positions, [&](const GameRecord& g, const GameReader&) {
        std::string error;
        bool replayed = replay_game(
            g,
            [&](const Position& pos, int, const MoveEntry& e) {
                out.print("%s | %d | %s\n", packed_to_fen(pack_position(pos)).c_str(), e.score,
                          result_text(g.result));
            },
            o.all, &error);
        if (!replayed) {
            ++failures;
            std::fprintf(stderr, "\ngame %" PRIu64 ": %s\n", games, error.c_str());
        }
        return !out.failed();
    });
    ok = finish_output(out) && ok;
    return ok && failures == 0 ? 0 : 1;
}

int run_games(const Options& o, const std::vector<std::string>& files) {
    output::OutputFile out;
    if (!open_text_output(o.output, out)) return 1;
    uint64_t games = 0, positions = 0;
    Progress progress(files.size());
    bool ok = for_each_game(files, progress, games, positions, [&](const GameRecord& g, const GameReader&) {
        out.print("%s ; %s ; %s ;", packed_to_fen(g.start).c_str(), result_text(g.result),
                  termination_name(g.termination));
        for (const MoveEntry& e : g.moves)
            out.print(" %s %d%s", move_to_text(e.move).c_str(), e.score, e.train ? "*" : "");
        return out.print("\n");
    });
    ok = finish_output(out) && ok;
    return ok ? 0 : 1;
}

// Opens -o for writing games; an output that is also one of the inputs is
// refused before anything is written. False (after the error line) when the
// file cannot be created.
bool open_output(const Options& o, const std::vector<std::string>& files, GameWriter& writer) {
    std::error_code ec;
    for (const std::string& f : files)
        if (std::filesystem::equivalent(f, o.output, ec))
            arguments::fail("-o: the output " + f + " is also an input");
    if (writer.open(o.output)) return true;
    std::fprintf(stderr, "error: %s\n", writer.error().c_str());
    return false;
}

// Finishes the game file: true when all of it was written; otherwise the
// file is dropped (the path stays as it was) after one error line.
bool close_output(GameWriter& writer) {
    if (writer.close()) return true;
    std::fprintf(stderr, "error: %s\n", writer.error().c_str());
    return false;
}

int run_merge(const Options& o, const std::vector<std::string>& files) {
    GameWriter writer;
    if (!open_output(o, files, writer)) return 1;
    std::unordered_set<uint64_t> seen;
    uint64_t games = 0, positions = 0, kept = 0, kept_positions = 0;
    Progress progress(files.size());
    bool ok = for_each_game(files, progress, games, positions, [&](const GameRecord& g, const GameReader& r) {
        // The stored bytes identify a game, except for its result byte: the
        // same moves with a different adjudication are still the same game.
        std::vector<uint8_t> key(r.raw(), r.raw() + r.raw_size());
        key[2] = 0;
        if (o.dedup && !seen.insert(hash_bytes(key.data(), key.size())).second) return true;
        ++kept;
        kept_positions += g.training_positions();
        return writer.write_raw(r.raw(), r.raw_size());
    });
    if (!close_output(writer)) return 1;
    std::printf("read %" PRIu64 " games (%" PRIu64 " training positions), wrote %" PRIu64 " games (%" PRIu64
                " training positions, %" PRIu64 " bytes) to %s\n",
                games, positions, kept, kept_positions, writer.bytes_written(), o.output.c_str());
    return ok ? 0 : 1;
}

const std::vector<std::string> PGN_SUFFIXES = {".pgn", ".bz2"};

int run_import_pgn(const Options& o, const std::vector<std::string>& files) {
    GameWriter writer;
    if (!open_output(o, files, writer)) return 1;
    uint64_t games = 0, imported = 0, positions = 0, skipped = 0, rejected = 0;
    bool ok = true, writer_failed = false;
    PgnGame pgn;
    GameRecord record;
    std::vector<BoardState> states;
    Progress progress(files.size());
    for (size_t f = 0; f < files.size() && !writer_failed; ++f) {
        PgnReader reader;
        if (!reader.open(files[f])) {
            std::fprintf(stderr, "\nerror: %s\n", reader.error().c_str());
            ok = false;
            continue;
        }
        for (uint64_t in_file = 1; !writer_failed && reader.next(pgn); ++in_file) {
            ++games;
            const PgnVerdict verdict = pgn_to_game(pgn, record, states);
            if (verdict.kind == PgnVerdict::taken) {
                writer_failed = !writer.write(record);
                ++imported;
                positions += record.training_positions();
            } else if (verdict.kind == PgnVerdict::skipped) {
                ++skipped;
            } else {
                ++rejected;
                std::fprintf(stderr, "\n%s: game %" PRIu64 ": %s\n", files[f].c_str(), in_file,
                             verdict.why.c_str());
            }
            progress.update(f, games, positions);
        }
        if (!reader.close()) {
            std::fprintf(stderr, "\nerror: %s\n", reader.error().c_str());
            ok = false;
        }
    }
    progress.update(files.size() - 1, games, positions, true);
    // Files that hold no game that can be imported (an empty file, another
    // kind of file) are no PGN of a match: say so rather than write an
    // empty game file.
    if (imported == 0) {
        writer.abandon();
        std::fprintf(stderr,
                     "error: no game could be imported from %zu file%s (read %" PRIu64
                     " games: skipped %" PRIu64 ", rejected %" PRIu64 "); nothing written\n",
                     files.size(), files.size() == 1 ? "" : "s", games, skipped, rejected);
        return 1;
    }
    if (!close_output(writer)) return 1;
    std::printf("read %" PRIu64 " games: imported %" PRIu64 " (%" PRIu64
                " training positions), skipped %" PRIu64
                " (unfinished, ended by a fault or another variant), rejected %" PRIu64 "; wrote %s\n",
                games, imported, positions, skipped, rejected, o.output.c_str());
    return ok && rejected == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    parse(argc, argv, o);
    const bool pgn = o.command == "import-pgn";
    std::vector<std::string> files =
        collect_data_files(o.paths, pgn ? PGN_SUFFIXES : std::vector<std::string>{FILE_EXTENSION});
    if (files.empty())
        arguments::fail(pgn ? "no *.pgn or *.bz2 files in the given paths"
                            : "no *.qfg files in the given paths");
    if (const std::string empty = pgn ? "" : first_empty_file(files); !empty.empty())
        arguments::fail("PATH: " + empty +
                        " is empty, not a game file (which starts with its 8-byte header)");
    initialise_core();
    const int status = pgn                    ? run_import_pgn(o, files)
                       : o.command == "stats" ? run_stats(o, files)
                       : o.command == "dump"  ? run_dump(o, files)
                       : o.command == "games" ? run_games(o, files)
                                              : run_merge(o, files);
    // The counts of stats and the summary lines are output too.
    return output::finish_standard_output(status);
}
