/*
 * Loads recorded games into packed positions and shuffles index lists. Each game is hashed from
 * its raw bytes, and that hash decides both whether it is excluded and which set receives its
 * positions, so byte-identical games land on the same side. The replay callback then filters
 * position by position before storing.
 */
#include "tools/trainer/dataset.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <utility>

#include "core/splitmix64.h"
#include "tools/datafile/replay.h"

namespace trainer {

// Results are added to `out`, which is not cleared first. The return value turns true as soon as
// one file opens, even if it yields no positions.
bool load_dataset(const std::vector<std::string>& paths, const LoadSettings& settings, Dataset& out) {
    const std::vector<std::string> files = datafile::collect_data_files(paths);
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    // The share is counted in millionths: 0.02 gives 20000, so a hash ending in 019999 is held out
    // and one ending in 020000 is trained on.
    const uint64_t held_out = uint64_t(settings.validation_fraction * 1000000.0);
    // Shared by both sets, so with dedup a position kept for training is not stored again for
    // validation.
    std::unordered_set<uint64_t> seen;
    datafile::GameRecord game;
    bool any = false, full = false;
    for (size_t fi = 0; fi < files.size() && !full; ++fi) {
        datafile::GameReader reader;
        if (!reader.open(files[fi])) {
            std::fprintf(stderr, "warning: %s\n", reader.error().c_str());
            continue;
        }
        any = true;
        while (!full && reader.next(game)) {
            const uint64_t hash = datafile::hash_bytes(reader.raw(), reader.raw_size());
            if (settings.excluded && settings.excluded->count(hash)) {
                ++out.excluded_games;
                continue;
            }
            ++out.games;
            out.game_hashes.insert(hash);
            const bool validation = hash % 1000000 < held_out;
            std::vector<PackedPosition>& target = validation ? out.validation : out.train;
            const bool replayed =
                datafile::replay_game(game, [&](const Position& pos, int, const datafile::MoveEntry& e) {
                    // The score test comes first, so a copy dropped here does not enter `seen` and
                    // a later copy with a smaller score can still be kept.
                    if (std::abs(e.score) > settings.max_score) {
                        ++out.dropped_score;
                        return;
                    }
                    if (settings.dedup && !seen.insert(pos.state->key).second) {
                        ++out.dropped_duplicates;
                        return;
                    }
                    target.push_back(pack_position(pos.pieces, pos.side_to_move, e.score, game.result));
                });
            // Positions stored before a replay failed stay in the set.
            if (!replayed) ++out.bad_games;
            const uint64_t total = out.train.size() + out.validation.size();
            // Checked between games, so the last game can overshoot: with a limit of 100 and 90
            // loaded, a game adding 60 ends at 150.
            if (settings.max_positions && total >= settings.max_positions) full = true;
            const auto now = std::chrono::steady_clock::now();
            if (!settings.quiet && now - last > std::chrono::seconds(1)) {
                last = now;
                const double seconds = std::chrono::duration<double>(now - start).count();
                std::fprintf(stderr,
                             "\rloading: file %zu/%zu  games %" PRIu64 "  positions %" PRIu64 "  (%.0f/s)   ",
                             fi + 1, files.size(), out.games, total, total / seconds);
            }
        }
        if (!reader.error().empty())
            std::fprintf(stderr, "\nwarning: %s: %s (the games before it are used)\n", files[fi].c_str(),
                         reader.error().c_str());
    }
    if (!settings.quiet)
        std::fprintf(stderr,
                     "\rloaded %" PRIu64
                     " games: %zu training and %zu validation positions"
                     " (dropped: %" PRIu64 " by score, %" PRIu64 " duplicates; %" PRIu64
                     " bad games; %" PRIu64 " games of the validation files left out)\n",
                     out.games, out.train.size(), out.validation.size(), out.dropped_score,
                     out.dropped_duplicates, out.bad_games, out.excluded_games);
    return any;
}

void shuffle_indices(std::vector<uint32_t>& indices, uint64_t seed) {
    SplitMix64 random{seed};
    for (size_t i = indices.size(); i > 1; --i) {
        // The top half of the 128-bit product scales the random number to 0..i-1: for i = 10, a
        // draw of 2^63 gives 5.
        const size_t j = size_t((unsigned __int128)random.next() * i >> 64);
        std::swap(indices[i - 1], indices[j]);
    }
}

}  // namespace trainer
