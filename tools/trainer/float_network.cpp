/*
 * Turns positions into packed records and first-layer row numbers, evaluates them, and converts
 * networks between float weights and the engine's integer block. The packing and unpacking code
 * shares one convention: nibble i describes the i-th occupied square, counting up from square 0.
 * extract_features feeds forward, while quantised_evaluate rebuilds a board and hands it to the
 * integer evaluation. Initialisation, export and import all consult row_never_active, so they
 * agree on which rows matter. The exported mode of forward rounds and clips as export_network
 * does, which makes the two comparable.
 */
#include "tools/trainer/float_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/splitmix64.h"
#include "nnue/scalar_evaluate.h"
#include "tools/output/output_file.h"

namespace trainer {

// Goes through a 64-entry board because the bitboards are grouped by piece, while the nibbles must
// follow square order. If two bitboards share a square, the higher piece code wins.
PackedPosition pack_position(const Bitboard (&pieces)[12], Color side_to_move, int16_t score,
                             uint8_t result) {
    PackedPosition p{};
    Piece board[64];
    std::fill(std::begin(board), std::end(board), no_piece);
    for (int piece = 0; piece < 12; ++piece)
        for (Bitboard b = pieces[piece]; b;) board[pop_lowest(b)] = Piece(piece);
    int index = 0;
    // The nibble array has room for 32 pieces. Further pieces are left out of the occupied mask
    // too, so mask and nibbles stay in step.
    for (Square s = 0; s < 64 && index < 32; ++s) {
        if (board[s] == no_piece) continue;
        p.occupied |= square_bb(s);
        // Piece 5 in square order goes to byte 2, shifted by 4 into the high half. The OR relies
        // on the record having started as zeros.
        p.nibbles[index / 2] |= uint8_t(board[s] << (4 * (index & 1)));
        ++index;
    }
    p.side_to_move = side_to_move;
    p.score = score;
    p.result = result;
    return p;
}

// On malformed text `out` keeps its old contents, because it is reset only after the parse has
// succeeded.
bool position_from_fen(const std::string& fen, PackedPosition& out) {
    datafile::PackedBoard board;
    if (!datafile::fen_to_packed(fen, board)) return false;
    out = PackedPosition{};
    out.occupied = board.occupied;
    std::memcpy(out.nibbles, board.nibbles, sizeof out.nibbles);
    out.side_to_move = board.side_to_move;
    return true;
}

void unpack_pieces(const PackedPosition& p, Bitboard (&pieces)[12]) {
    std::fill(std::begin(pieces), std::end(pieces), 0);
    int index = 0;
    for (Bitboard b = p.occupied; b;) {
        // Squares must come out in ascending order, as pack_position stored them, or the codes
        // would land on the wrong squares.
        Square s = pop_lowest(b);
        pieces[(p.nibbles[index / 2] >> (4 * (index & 1))) & 15] |= square_bb(s);
        ++index;
    }
}

void extract_features(const PackedPosition& p, bool factoriser_rows, Features& f) {
    Square squares[32];
    Piece pieces[32];
    Square white_king_square = 0, black_king_square = 0;
    int n = 0;
    for (Bitboard b = p.occupied; b && n < 32; ++n) {
        squares[n] = pop_lowest(b);
        pieces[n] = (p.nibbles[n / 2] >> (4 * (n & 1))) & 15;
        // Both kings have to be found before any row is computed, since each perspective's
        // mirroring and bucket depend on its own king.
        if (pieces[n] == white_king) white_king_square = squares[n];
        if (pieces[n] == black_king) black_king_square = squares[n];
    }
    const bool white_mirror = king_mirrored(white_king_square),
               black_mirror = king_mirrored(black_king_square);
    // In king bucket 3, feature 100 becomes row 3 * 768 + 100 = 2404. The highest row, 7679, fits
    // the 16-bit entries.
    const int white_base = factoriser_rows ? 0 : king_bucket(white, white_king_square) * FEATURES_PER_BUCKET;
    const int black_base = factoriser_rows ? 0 : king_bucket(black, black_king_square) * FEATURES_PER_BUCKET;
    const int us = p.side_to_move == white ? 0 : 1;
    for (int i = 0; i < n; ++i) {
        auto [wf, bf] = feature_indices(pieces[i], squares[i], white_mirror, black_mirror);
        // White's rows go to slot 0 when white is to move and to slot 1 otherwise; black's rows
        // take the other slot.
        f.rows[us][i] = uint16_t(white_base + wf);
        f.rows[us ^ 1][i] = uint16_t(black_base + bf);
    }
    f.count = n;
    f.output_bucket = output_bucket(n);
}

bool row_never_active(int bucket, int feature) {
    // A feature is piece * 64 + square. Feature 325 is piece 5 on square 5, which lies on file 5,
    // so it is inactive in every bucket.
    const int piece = feature / 64, square = feature % 64, rank = square / 8, file = square % 8;
    if ((piece == 0 || piece == 6) && (rank == 0 || rank == 7)) return true;
    if (piece == 5) return file >= 4 || king_bucket_table[square] != bucket;
    return false;
}

FloatNetwork::FloatNetwork()
    : bucket_weights(size_t(BUCKET_ROWS) * H, 0.0f),
      factor_weights(size_t(FEATURES_PER_BUCKET) * H, 0.0f),
      feature_biases(H, 0.0f),
      output_weights(size_t(OUTPUT_BUCKET_COUNT) * 2 * H, 0.0f),
      output_biases(OUTPUT_BUCKET_COUNT, 0.0f) {}

void FloatNetwork::initialise(uint64_t seed) {
    // A portable generator and a plain uniform mapping, so the start is the
    // same with every standard library.
    SplitMix64 random{seed};
    // The top 53 bits fit a double exactly and give a fraction in [0, 1), which is then stretched
    // to -limit..limit. A draw of 2^52 becomes 0.5 and then 0.
    auto uniform = [&random](float limit) {
        return limit * float(double(random.next() >> 11) * 0x1.0p-53 * 2.0 - 1.0);
    };
    std::fill(bucket_weights.begin(), bucket_weights.end(), 0.0f);
    // About 30 active rows: their sum then has a spread of ~0.3, around the
    // middle of the activation range.
    for (int f = 0; f < FEATURES_PER_BUCKET; ++f) {
        bool used = false;
        // The factoriser row is shared, so it is needed as soon as one bucket can activate the
        // feature. Unused rows take no draws from the generator; changing this test or the loop
        // order changes the network a seed produces.
        for (int b = 0; b < KING_BUCKET_COUNT; ++b) used |= !row_never_active(b, f);
        for (int j = 0; j < H; ++j) factor_weights[size_t(f) * H + j] = used ? uniform(0.1f) : 0.0f;
    }
    // A small positive bias moves the sums into the open part of the clamp; at or below zero a
    // lane gives no output and no gradient.
    std::fill(feature_biases.begin(), feature_biases.end(), 0.1f);
    for (float& w : output_weights) w = uniform(0.05f);
    std::fill(output_biases.begin(), output_biases.end(), 0.0f);
}

namespace {

// The value the export stores for a weight, back on the float scale.
double as_exported(double value, double scale, double limit) {
    // Rounding comes before clipping, as in quantise. With scale 255, 0.5 becomes 127.5, rounds to
    // the even 128 and returns as 128 / 255, about 0.502.
    return std::clamp(std::nearbyint(value * scale), -limit, limit) / scale;
}

}  // namespace

double forward(const FloatNetwork& net, const PackedPosition& p, bool exported) {
    Features f;
    extract_features(p, false, f);
    auto value = [exported](double v, double scale, double limit) {
        return exported ? as_exported(v, scale, limit) : v;
    };
    double y = value(net.output_biases[f.output_bucket], double(QA) * QB, 32767);
    for (int side = 0; side < 2; ++side) {
        const float* out = &net.output_weights[(size_t(f.output_bucket) * 2 + side) * H];
        for (int j = 0; j < H; ++j) {
            double acc = value(net.feature_biases[j], QA, FEATURE_BIAS_LIMIT);
            for (int i = 0; i < f.count; ++i) {
                const int row = f.rows[side][i];
                // The sum is clipped, not its two parts, because only the merged row is exported.
                // The remainder finds the shared row: row 2404 uses factoriser row 100.
                const double w =
                    double(std::clamp(net.bucket_weights[size_t(row) * H + j] +
                                          net.factor_weights[size_t(row % FEATURES_PER_BUCKET) * H + j],
                                      -FEATURE_WEIGHT_CLIP, FEATURE_WEIGHT_CLIP));
                // Each row is rounded before it is added, as the engine sums stored integers. Two
                // weights of 0.3 / 255 therefore add nothing, though their sum would round to 1 /
                // 255.
                acc += value(w, QA, FEATURE_WEIGHT_LIMIT);
            }
            const double a = std::clamp(acc, 0.0, 1.0);
            y += a * a * value(out[j], QB, OUTPUT_WEIGHT_LIMIT);
        }
    }
    return y;
}

namespace {

// Round to nearest, ties to even: the same rounding the trainer's passes use.
int quantise(double value, double scale, int limit, uint64_t& clipped) {
    long q = long(std::nearbyint(value * scale));
    // A weight of 4.0 at scale 255 gives 1020, which is counted once and stored as 1000 when the
    // limit is 1000.
    if (q > limit || q < -limit) {
        ++clipped;
        q = std::clamp<long>(q, -limit, limit);
    }
    return int(q);
}

}  // namespace

void export_network(const FloatNetwork& net, NetworkParameters& out, ExportReport* report) {
    ExportReport r;
    for (int b = 0; b < KING_BUCKET_COUNT; ++b) {
        for (int f = 0; f < FEATURES_PER_BUCKET; ++f) {
            int16_t* row = out.feature_weights[b][f];
            // The shared factoriser can leave values in a row this bucket never uses. Zeroing it
            // keeps those values out of the worst-lane figure, and skipping quantise keeps them
            // out of the clip counts.
            if (row_never_active(b, f)) {
                std::fill(row, row + H, int16_t(0));
                ++r.zeroed_rows;
                continue;
            }
            for (int j = 0; j < H; ++j)
                row[j] = int16_t(quantise(double(net.effective_weight(b, f, j)), QA, FEATURE_WEIGHT_LIMIT,
                                          r.clipped_feature_weights));
        }
    }
    for (int j = 0; j < H; ++j)
        out.feature_biases[j] =
            int16_t(quantise(net.feature_biases[j], QA, FEATURE_BIAS_LIMIT, r.clipped_biases));
    for (int b = 0; b < OUTPUT_BUCKET_COUNT; ++b) {
        for (int side = 0; side < 2; ++side)
            for (int j = 0; j < H; ++j)
                out.output_weights[b][side][j] =
                    int16_t(quantise(net.output_weights[(size_t(b) * 2 + side) * H + j], QB,
                                     OUTPUT_WEIGHT_LIMIT, r.clipped_output_weights));
        // The scale is 255 * 64 = 16320, so an output bias is clipped beyond about 2.008.
        out.output_biases[b] =
            int16_t(quantise(net.output_biases[b], double(QA) * QB, 32767, r.clipped_output_biases));
    }

    // The worst accumulator a lane can reach: its bias plus the 32 largest
    // magnitudes of that lane over the rows of one bucket.
    std::vector<int> magnitudes(FEATURES_PER_BUCKET);
    for (int b = 0; b < KING_BUCKET_COUNT; ++b)
        for (int j = 0; j < H; ++j) {
            // Refilled for every lane, because nth_element reorders the list.
            for (int f = 0; f < FEATURES_PER_BUCKET; ++f)
                magnitudes[f] = std::abs(out.feature_weights[b][f][j]);
            // This moves the 32 largest magnitudes to the front in no particular order, which is
            // enough for a sum and cheaper than a full sort.
            std::nth_element(magnitudes.begin(), magnitudes.begin() + MAX_ACTIVE, magnitudes.end(),
                             std::greater<int>());
            // Magnitudes ignore sign and whether the rows can occur together, so this is an upper
            // bound. The clipping above keeps it at or below 767 + 32 * 1000 = 32767.
            int worst = std::abs(out.feature_biases[j]);
            for (int i = 0; i < MAX_ACTIVE; ++i) worst += magnitudes[i];
            r.worst_lane = std::max(r.worst_lane, worst);
        }
    if (report) *report = r;
}

void import_network(const NetworkParameters& block, FloatNetwork& net) {
    auto clipped = [](int value, int limit, double scale) {
        return float(std::clamp(value, -limit, limit) / scale);
    };
    std::vector<int> sums(H);
    for (int f = 0; f < FEATURES_PER_BUCKET; ++f) {
        // The mean is taken in integers so that equal rows give a mean equal
        // to each of them and bucket rows of exactly zero.
        std::fill(sums.begin(), sums.end(), 0);
        int active = 0;
        for (int b = 0; b < KING_BUCKET_COUNT; ++b) {
            // Inactive rows would pull the mean towards zero. An own-king square belongs to one
            // bucket, so its mean is that row itself and its bucket remainder is zero.
            if (row_never_active(b, f)) continue;
            ++active;
            for (int j = 0; j < H; ++j)
                sums[j] += std::clamp(int(block.feature_weights[b][f][j]), -FEATURE_WEIGHT_LIMIT,
                                      FEATURE_WEIGHT_LIMIT);
        }
        float* factor = &net.factor_weights[size_t(f) * H];
        for (int j = 0; j < H; ++j) factor[j] = active ? float(double(sums[j]) / active / QA) : 0.0f;
        for (int b = 0; b < KING_BUCKET_COUNT; ++b) {
            float* row = &net.bucket_weights[(size_t(b) * FEATURES_PER_BUCKET + f) * H];
            // If two active buckets hold 10 and 20, the factoriser gets 15 / 255 and the bucket
            // rows -5 / 255 and +5 / 255. The float error of the subtraction is far below half a
            // step, so export rounds back to 10 and 20.
            for (int j = 0; j < H; ++j)
                row[j] = row_never_active(b, f)
                             ? 0.0f
                             : clipped(block.feature_weights[b][f][j], FEATURE_WEIGHT_LIMIT, QA) - factor[j];
        }
    }
    for (int j = 0; j < H; ++j)
        net.feature_biases[j] = clipped(block.feature_biases[j], FEATURE_BIAS_LIMIT, QA);
    for (int b = 0; b < OUTPUT_BUCKET_COUNT; ++b) {
        for (int side = 0; side < 2; ++side)
            for (int j = 0; j < H; ++j)
                net.output_weights[(size_t(b) * 2 + side) * H + j] =
                    clipped(block.output_weights[b][side][j], OUTPUT_WEIGHT_LIMIT, QB);
        net.output_biases[b] = clipped(block.output_biases[b], 32767, double(QA) * QB);
    }
}

bool has_bucket_rows(const FloatNetwork& net) {
    // The comparison with exact zero works for imported blocks because equal rows cancel without
    // any remainder.
    return std::any_of(net.bucket_weights.begin(), net.bucket_weights.end(), [](float w) { return w != 0; });
}

std::unique_ptr<NetworkParameters> make_parameter_block() {
    auto block = std::make_unique<NetworkParameters>();
    // Clears any padding as well, which matters because save_parameter_block writes the raw bytes
    // of the structure.
    std::memset(block.get(), 0, sizeof(NetworkParameters));
    return block;
}

bool save_parameter_block(const NetworkParameters& block, const std::string& path, std::string* error) {
    // Through a temporary file that is renamed into place, so a reader never
    // sees half a block (a device or a FIFO is written in place).
    output::OutputFile f;
    // The chain stops at the first failure, so commit runs only after a complete write.
    const bool ok = f.open(path) && f.write(&block, sizeof block) && f.commit();
    if (!ok && error) *error = f.error();
    return ok;
}

bool load_parameter_block(const std::string& path, NetworkParameters& block) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // The file must hold exactly one block: a short file fails the read, and a longer one fails
    // the end-of-file test. After a failure `block` may already be overwritten.
    bool ok = std::fread(&block, sizeof block, 1, f) == 1 && std::fgetc(f) == EOF;
    std::fclose(f);
    return ok;
}

int quantised_evaluate(const NetworkParameters& block, const PackedPosition& p) {
    Piece board[64];
    std::fill(std::begin(board), std::end(board), no_piece);
    int index = 0;
    // The limit matches the 32 stored nibbles; squares not visited keep no_piece.
    for (Bitboard b = p.occupied; b && index < MAX_ACTIVE; ++index)
        board[pop_lowest(b)] = (p.nibbles[index / 2] >> (4 * (index & 1))) & 15;
    return scalar_evaluate(block, board, p.side_to_move);
}

}  // namespace trainer
