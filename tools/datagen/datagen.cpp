// datagen: self-play training data. The games run in one worker process
// per core, each with its own search state and table; the launcher starts the
// workers (this same program), shows their combined progress and joins
// their files. See tools/datagen/README.md.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "search/search_state.h"
#include "search/tt.h"
#include "tools/arguments/arguments.h"
#include "tools/datafile/game_format.h"
#include "tools/datagen/selfplay.h"
#include "tools/output/output_file.h"

using namespace datagen;

namespace {

const char* HELP = R"(usage: datagen --games N --out FILE [options]

Plays N self-play games with the compiled-in network and writes them to
FILE (the *.qfg game format of tools/datafile). The same --seed, --games and
--workers (and the same engine build) give the same file, byte for byte.

options:
  --games N          games to play (required)
  --out FILE         output file (required; replaced if it exists)
  --seed N           random seed (1)
  --workers N        worker processes, one per core (the number of cores)
  --openings FILE    opening lines, FEN/EPD, or PGN games (none: every game
                     starts from the start position)
  --chess960 KIND    start every game from a random Fischer random position
                     instead (KIND frc: one of the 960 back-rank arrangements
                     for both sides; dfrc: one for each side), drawn from the
                     game's seed; not with --openings
  --random-plies N   random legal plies after the opening line (4), or after
                     the start position or a --chess960 one (8)
  --balance CP       drop starts whose quick search score is beyond CP (250; 0: keep all)
  --balance-nodes N  node limit of that quick search (2000; 0: no quick search, keep all)
  --nodes N          node limit per move (5000; 0: none, then --depth alone limits);
                     the iteration it cuts is thrown away
  --soft-nodes N     no new iteration of a move's search starts past N nodes
                     (0: off, the default)
  --growth PERCENT   nor one whose cost, predicted as the last iteration's
                     nodes times PERCENT/100, would pass --nodes (0: off, the
                     default); both rules save nodes but play weaker
  --depth N          depth limit per move, 1 to 127 (64)
  --hash MIB         transposition table per worker, 1 to 65536 (16)
  --win-score CP     adjudicate a win when |score| >= CP ... (1000)
  --win-plies N      ... for N plies in a row (8; 0: never)
  --draw-score CP    adjudicate a draw when |score| <= CP ... (10)
  --draw-plies N     ... for N plies in a row (12; 0: never) ...
  --draw-from-ply N  ... once the game has N plies (80)
  --max-plies N      stop a game after N plies as a draw, 1 to 10000 (600)
)";

// Scores are stored as 16-bit centipawns: a limit beyond them is never reached.
constexpr int MAX_SCORE_LIMIT = 32767;
constexpr int MAX_WORKERS = 1024;

struct Options {
    uint64_t games = 0, seed = 1;
    int workers = int(std::max(1u, std::thread::hardware_concurrency()));
    std::string out, openings;  // no openings: the start position
    std::string chess960;  // "frc", "dfrc" or empty
    uint32_t hash = SELFPLAY_HASH_MIB;
    SelfPlaySettings play;
    // Worker mode (set by the launcher): index of this worker.
    int worker = -1;
};

// Reads the command line and checks the files it names; ends the program
// (status 2) on anything it cannot take, workers included. `passed_on` gets
// the options for the workers, without those the launcher sets per worker.
void parse(int argc, char** argv, Options& o, std::vector<std::string>& passed_on) {
    arguments::Parser parser("datagen", HELP);
    parser.integer("--games", o.games, 1);
    parser.text("--out", o.out);
    parser.integer("--seed", o.seed, 0);
    parser.integer("--workers", o.workers, 1, MAX_WORKERS);
    parser.text("--openings", o.openings);
    parser.text("--chess960", o.chess960);
    parser.integer("--random-plies", o.play.start.random_plies, 0, datafile::MAX_GAME_MOVES);
    parser.integer("--balance", o.play.start.balance_limit, 0, MAX_SCORE_LIMIT);
    parser.integer("--balance-nodes", o.play.start.balance_nodes, 0);
    parser.integer("--nodes", o.play.nodes, 0);
    parser.integer("--soft-nodes", o.play.soft_nodes, 0);
    parser.integer("--growth", o.play.growth_percent, 0, 100000);
    parser.integer("--depth", o.play.depth, 1, 127);
    parser.integer("--hash", o.hash, 1, 65536);
    parser.integer("--win-score", o.play.win_score, 0, MAX_SCORE_LIMIT);
    parser.integer("--win-plies", o.play.win_plies, 0, datafile::MAX_GAME_MOVES);
    parser.integer("--draw-score", o.play.draw_score, 0, MAX_SCORE_LIMIT);
    parser.integer("--draw-plies", o.play.draw_plies, 0, datafile::MAX_GAME_MOVES);
    parser.integer("--draw-from-ply", o.play.draw_from_ply, 0, datafile::MAX_GAME_MOVES);
    parser.integer("--max-plies", o.play.max_plies, 1, datafile::MAX_GAME_MOVES);
    // Worker mode: set by the launcher only (with --workers and a part file
    // as --out), not listed in the help.
    parser.integer("--worker", o.worker, 0, MAX_WORKERS - 1);
    parser.require({"--games", "--out"});
    parser.parse(argc, argv);
    if (o.worker >= o.workers)
        arguments::fail("--worker: " + std::to_string(o.worker) + " is not below --workers " +
                        std::to_string(o.workers));
    if (parser.seen("--chess960")) {
        if (o.chess960 == "frc")
            o.play.start.variant = StartVariant::fischer_random;
        else if (o.chess960 == "dfrc")
            o.play.start.variant = StartVariant::double_fischer_random;
        else
            arguments::fail("--chess960: '" + o.chess960 + "' is neither frc nor dfrc");
        if (parser.seen("--openings")) arguments::fail("--chess960: not with --openings");
    }
    if (parser.seen("--openings"))
        arguments::require_input_file("--openings", o.openings);
    else if (!parser.seen("--random-plies"))
        o.play.start.random_plies = RANDOM_PLIES_FROM_START;
    arguments::require_output_file("--out", o.out);

    const std::vector<std::string>& given = parser.given();
    for (size_t i = 0; i < given.size(); i += 2)
        if (given[i] != "--workers" && given[i] != "--worker" && given[i] != "--out")
            passed_on.insert(passed_on.end(), {given[i], given[i + 1]});
}

// Worker k of n: its own seed (stream_seed) and its share of the games.
uint64_t worker_games(uint64_t games, int k, int n) { return games / n + (uint64_t(k) < games % n ? 1 : 0); }
std::string part_path(const std::string& out, int k) { return out + ".part" + std::to_string(k); }

struct Totals {
    uint64_t games = 0, moves = 0, train = 0, nodes = 0, depth_sum = 0;
    void add(const Totals& t) {
        games += t.games, moves += t.moves, train += t.train, nodes += t.nodes, depth_sum += t.depth_sum;
    }
};

class ProgressLine {
public:
    explicit ProgressLine(uint64_t total) : total_games(total), start(std::chrono::steady_clock::now()) {}
    void show(const Totals& t, bool last = false) {
        const auto now = std::chrono::steady_clock::now();
        if (!last && now - shown < std::chrono::seconds(2)) return;
        shown = now;
        const double s = std::max(1e-9, std::chrono::duration<double>(now - start).count());
        const double left = t.games ? s * double(total_games - t.games) / t.games : 0.0;
        std::fprintf(stderr,
                     "\rgames %" PRIu64 "/%" PRIu64 "  positions %" PRIu64 " (training %" PRIu64
                     ")  %.0f positions/s  %.0f nodes/s  depth %.2f  ETA %.0fs   ",
                     t.games, total_games, t.moves, t.train, t.moves / s, t.nodes / s,
                     t.moves ? double(t.depth_sum) / double(t.moves) : 0.0, left);
        if (last) std::fprintf(stderr, "\n");
    }

private:
    uint64_t total_games;
    std::chrono::steady_clock::time_point start, shown{};
};

// Plays this worker's games into `path`. In worker mode a progress line per
// game goes to stdout for the launcher, and so does the line of a failure
// ("error: ..."), which the launcher reports; otherwise both go to stderr.
// A failed worker drops its file: what it holds is not a finished run.
int run_worker(const Options& o, const std::vector<std::string>& openings, int k, int n,
               const std::string& path, bool report_to_launcher) {
    datafile::GameWriter writer;
    Totals totals;
    const auto fail = [&](const std::string& why) {
        writer.abandon();
        // After a progress line, on a line of its own.
        const bool after_progress = !report_to_launcher && totals.games > 0;
        std::fprintf(report_to_launcher ? stdout : stderr, "%serror: %s\n", after_progress ? "\n" : "",
                     why.c_str());
        return 1;
    };
    if (!initialise_selfplay(o.hash))
        return fail("--hash: the memory gave a table of " + std::to_string(hash_size_mib) + " MiB, not the " +
                    std::to_string(o.hash) + " MiB asked for, which would change the games; nothing written");
    const std::unique_ptr<SearchState> state = make_search_state();
    if (!writer.open(path)) return fail(writer.error());
    std::mt19937_64 rng(stream_seed(o.seed, k));
    const uint64_t games = worker_games(o.games, k, n);
    ProgressLine progress(games);
    for (uint64_t g = 0; g < games; ++g) {
        GameStats stats;
        datafile::GameRecord game;
        try {
            game = play_game(*state, openings, o.play, rng, &stats);
        } catch (const std::exception& e) {
            return fail(e.what());
        }
        if (!writer.write(game) || !writer.flush()) return fail(writer.error());
        ++totals.games;
        totals.moves += game.moves.size();
        totals.train += game.training_positions();
        totals.nodes += stats.nodes;
        totals.depth_sum += stats.depth_sum;
        if (report_to_launcher) {
            std::printf("%" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", totals.games,
                        totals.moves, totals.train, totals.nodes, totals.depth_sum);
            std::fflush(stdout);
        } else {
            progress.show(totals, g + 1 == games);
        }
    }
    return writer.close() ? 0 : fail(writer.error());
}

std::string limits_text(const SelfPlaySettings& play) {
    std::string text = std::to_string(play.nodes) + " nodes per move";
    if (play.soft_nodes != 0) text += ", no iteration started past " + std::to_string(play.soft_nodes);
    if (play.growth_percent != 0)
        text += ", none predicted to pass the limit (growth " + std::to_string(play.growth_percent) + "%)";
    if (play.start.variant == StartVariant::fischer_random) text += ", Fischer random starts";
    if (play.start.variant == StartVariant::double_fischer_random) text += ", double Fischer random starts";
    return text;
}

std::string shell_quote(const std::string& s) {
    std::string q(1, '\'');
    for (char c : s) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

// Joins the workers' files, in worker order, behind one header; false with
// `error` set when that fails (the target is then as it was).
bool join_parts(const std::string& out, const std::string& parts, int n, std::string& error) {
    output::OutputFile target;
    if (!target.open(out)) {
        error = target.error();
        return false;
    }
    target.write(datafile::FILE_MAGIC, 8);
    std::vector<char> buffer(1 << 20);
    for (int k = 0; k < n && !target.failed(); ++k) {
        const std::string part = part_path(parts, k);
        std::FILE* file = std::fopen(part.c_str(), "rb");
        if (!file || std::fseek(file, 8, SEEK_SET) != 0) {  // past its own header
            error = "cannot read " + part + ": " + std::strerror(errno);
            if (file) std::fclose(file);
            return false;
        }
        for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;)
            if (!target.write(buffer.data(), got)) break;
        const bool read_failed = std::ferror(file);
        std::fclose(file);
        if (read_failed) {
            error = "cannot read " + part;
            return false;
        }
    }
    if (!target.commit()) {
        error = target.error();
        return false;
    }
    return true;
}

int run_launcher(const Options& o, const std::vector<std::string>& passed_on) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The workers' files lie beside the output, or, for an output written
    // in place (a device, a FIFO), in a folder of their own in the system's
    // temporary folder, removed once they are joined.
    std::string parts = o.out, parts_folder;
    if (output::written_in_place(o.out)) {
        std::string folder = (std::filesystem::temp_directory_path() / "datagen-XXXXXX").string();
        if (!::mkdtemp(folder.data())) {
            std::fprintf(stderr, "error: cannot make a folder for the worker files in %s: %s\n",
                         std::filesystem::temp_directory_path().c_str(), std::strerror(errno));
            return 1;
        }
        parts_folder = folder;
        parts = parts_folder + "/" + std::filesystem::path(o.out).filename().string();
    }
    const auto remove_parts = [&] {
        std::error_code ec;
        for (int k = 0; k < o.workers; ++k) std::filesystem::remove(part_path(parts, k), ec);
        if (!parts_folder.empty()) std::filesystem::remove(parts_folder, ec);
    };
    struct Worker {
        std::FILE* pipe;
        std::string pending;
        Totals totals;
        bool open = true;
        std::string error;  // the line of a failed worker
    };
    std::vector<Worker> workers;
    for (int k = 0; k < o.workers; ++k) {
        std::vector<std::string> words = passed_on;
        for (const std::string& w :
             {std::string("--workers"), std::to_string(o.workers), std::string("--worker"), std::to_string(k),
              std::string("--out"), part_path(parts, k)})
            words.push_back(w);
        std::string command = shell_quote(self);
        for (const std::string& w : words) {
            command += ' ';
            command += shell_quote(w);
        }
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            std::fprintf(stderr, "error: cannot start worker %d\n", k);
            for (Worker& w : workers) ::pclose(w.pipe);
            remove_parts();
            return 1;
        }
        workers.push_back({pipe, "", {}, true, ""});
    }
    std::fprintf(stderr, "%d workers, %" PRIu64 " games, seed %" PRIu64 ", %s\n", o.workers, o.games, o.seed,
                 limits_text(o.play).c_str());
    ProgressLine progress(o.games);
    for (;;) {
        std::vector<pollfd> fds;
        for (const Worker& w : workers)
            if (w.open) fds.push_back({fileno(w.pipe), POLLIN, 0});
        if (fds.empty()) break;
        ::poll(fds.data(), fds.size(), 1000);
        for (Worker& w : workers) {
            if (!w.open) continue;
            pollfd p{fileno(w.pipe), POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fileno(w.pipe), buffer, sizeof buffer);
            if (got <= 0) {
                w.open = false;
                continue;
            }
            w.pending.append(buffer, size_t(got));
            for (size_t end; (end = w.pending.find('\n')) != std::string::npos; w.pending.erase(0, end + 1)) {
                if (w.pending.rfind("error: ", 0) == 0)
                    w.error = w.pending.substr(7, end - 7);
                else
                    std::sscanf(w.pending.c_str(), "%" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64,
                                &w.totals.games, &w.totals.moves, &w.totals.train, &w.totals.nodes,
                                &w.totals.depth_sum);
            }
        }
        Totals all;
        for (const Worker& w : workers) all.add(w.totals);
        progress.show(all, fds.empty());
    }
    // One line for a failure: the first failed worker's reason, and how
    // many failed. The files of a failed run are removed, the other
    // workers' too: they are not a finished run.
    int failed = 0;
    std::string failure;
    Totals all;
    for (int k = 0; k < o.workers; ++k) {
        const int status = ::pclose(workers[k].pipe);
        if (status != 0 && failed++ == 0)
            failure =
                "worker " + std::to_string(k) + ": " +
                (workers[k].error.empty() ? "ended with status " + std::to_string(status) : workers[k].error);
        all.add(workers[k].totals);
    }
    progress.show(all, true);
    if (failed) {
        remove_parts();
        std::fprintf(stderr, "error: %s (%d of %d workers failed; nothing written)\n", failure.c_str(),
                     failed, o.workers);
        return 1;
    }
    std::string error;
    if (!join_parts(o.out, parts, o.workers, error)) {
        std::fprintf(stderr, "error: %s (the worker files are kept: %s and the others)\n", error.c_str(),
                     part_path(parts, 0).c_str());
        return 1;
    }
    remove_parts();
    std::fprintf(stderr, "wrote %s: %" PRIu64 " games, %" PRIu64 " positions, %" PRIu64 " for training\n",
                 o.out.c_str(), all.games, all.moves, all.train);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> passed_on;
    parse(argc, argv, o, passed_on);
    OpeningBook book;
    if (o.openings.empty())
        book.lines = start_position_book();
    else
        book = load_openings(o.openings);
    if (!book.error.empty()) arguments::fail("--openings: " + book.error);
    const std::vector<std::string>& openings = book.lines;
    try {
        if (o.worker >= 0) return run_worker(o, openings, o.worker, o.workers, o.out, true);
        if (o.workers == 1) {
            // One worker: play here, with the seed of worker 0 of 1, so the
            // file is the same as a launched single worker would write.
            std::fprintf(stderr, "1 worker, %" PRIu64 " games, seed %" PRIu64 ", %s\n", o.games, o.seed,
                         limits_text(o.play).c_str());
            return run_worker(o, openings, 0, 1, o.out, false);
        }
        return run_launcher(o, passed_on);
    } catch (const std::exception& e) {
        // The games' own failures are reported by the worker; this is
        // anything else (the launcher's file system calls).
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
