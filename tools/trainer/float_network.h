// The engine's network in floating point, as the trainer holds it, with the
// feature extraction, the reference forward pass, the export to the engine's
// integer parameter block and the same integer evaluation the engine runs.
//
// Float scale: activations are clamp(acc, 0, 1)^2 and the output y is in
// units of EVAL_SCALE centipawns, so that with QA = 255 and QB = 64 the
// exported block evaluates to about 400 * y centipawns:
//   feature weight/bias  -> round(w * QA)
//   output weight        -> round(w * QB)
//   output bias          -> round(b * QA * QB)
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/types.h"
#include "nnue/network.h"
#include "tools/datafile/game_format.h"

namespace trainer {

constexpr int H = HIDDEN_SIZE;
constexpr int BUCKET_ROWS = KING_BUCKET_COUNT * FEATURES_PER_BUCKET;  // 7680
constexpr int MAX_ACTIVE = 32;

// Limits that keep the exported block inside the engine's integer ranges:
// an accumulator lane is bias + at most 32 rows, so |bias| <= 767 and
// |row value| <= 1000 keep it within int16 (767 + 32 * 1000 = 32767) and
// no lane can wrap; |output weight| <= 128 keeps activation * weight in 16 bits.
constexpr int FEATURE_WEIGHT_LIMIT = 1000;
constexpr int FEATURE_BIAS_LIMIT = 767;
constexpr int OUTPUT_WEIGHT_LIMIT = 128;
constexpr float FEATURE_WEIGHT_CLIP = float(FEATURE_WEIGHT_LIMIT) / QA;
constexpr float FEATURE_BIAS_CLIP = float(FEATURE_BIAS_LIMIT) / QA;
constexpr float OUTPUT_WEIGHT_CLIP = float(OUTPUT_WEIGHT_LIMIT) / QB;
constexpr float OUTPUT_BIAS_CLIP = 32767.0f / (QA * QB);

// 64-byte aligned float storage (rows are walked with 256-bit vectors).
template <typename T> struct AlignedAllocator {
    using value_type = T;
    AlignedAllocator() = default;
    template <typename U> AlignedAllocator(const AlignedAllocator<U>&) {}
    T* allocate(size_t n) {
        void* p = std::aligned_alloc(64, (n * sizeof(T) + 63) / 64 * 64);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <typename U> bool operator==(const AlignedAllocator<U>&) const { return true; }
};
using FloatBuffer = std::vector<float, AlignedAllocator<float>>;

// A training position in memory: the stored board form plus its labels
// (32 bytes, so tens of millions fit).
struct PackedPosition {
    Bitboard occupied;
    uint8_t nibbles[16];  // piece codes of the occupied squares, low nibble first
    int16_t score;  // white's view
    uint8_t result;  // 0 black wins, 1 draw, 2 white wins
    uint8_t side_to_move;
    uint32_t reserved;
};
static_assert(sizeof(PackedPosition) == 32);

PackedPosition pack_position(const Bitboard (&pieces)[12], Color side_to_move, int16_t score, uint8_t result);
// False on malformed text (labels are set to zero).
bool position_from_fen(const std::string& fen, PackedPosition& out);
// Unpacks into 12 piece bitboards.
void unpack_pieces(const PackedPosition& p, Bitboard (&pieces)[12]);

// The active first-layer rows of one position, side to move first.
struct Features {
    uint16_t rows[2][MAX_ACTIVE];  // [0] side to move, [1] the other side
    int count;  // active features per perspective
    int output_bucket;
};

// With factoriser_rows the rows are plain features 0..767 (the shared
// factoriser); otherwise king bucket * 768 + feature. Requires both kings.
void extract_features(const PackedPosition& p, bool factoriser_rows, Features& f);

// True when a first-layer row can never be active: pawns on the first or
// last relative rank, the own king on files e..h after mirroring, and the
// own king on a square whose king bucket is not the row's bucket.
bool row_never_active(int bucket, int feature);

struct FloatNetwork {
    FloatBuffer bucket_weights;  // [7680][1024], added to the factoriser
    FloatBuffer factor_weights;  // [768][1024], shared by every king bucket
    FloatBuffer feature_biases;  // [1024]
    FloatBuffer output_weights;  // [8][2][1024]
    FloatBuffer output_biases;  // [8]

    FloatNetwork();
    // Random factoriser and output weights, zero bucket weights and biases.
    void initialise(uint64_t seed);

    // The row the engine uses: bucket row plus factoriser row.
    float effective_weight(int bucket, int feature, int neuron) const {
        return bucket_weights[(size_t(bucket) * FEATURES_PER_BUCKET + feature) * H + neuron] +
               factor_weights[size_t(feature) * H + neuron];
    }
};

// Reference forward pass (scalar, full width, double sums): the output y of
// the side to move; centipawns = EVAL_SCALE * y. With `exported` every
// weight is first rounded and clipped as the export stores it.
double forward(const FloatNetwork& net, const PackedPosition& p, bool exported = false);

struct ExportReport {
    uint64_t clipped_feature_weights = 0, clipped_biases = 0, clipped_output_weights = 0,
             clipped_output_biases = 0, zeroed_rows = 0;
    int worst_lane = 0;  // largest |bias| + 32 largest |row values| over lanes and buckets
};

// Quantises into the engine's block (merging the factoriser into every
// bucket and zeroing rows that can never be active).
void export_network(const FloatNetwork& net, NetworkParameters& out, ExportReport* report = nullptr);

// The inverse of the export: float weights that export to exactly `block`.
// Each feature's factoriser row is the mean of its row over the buckets in
// which it can be active, and each bucket row holds the rest, so a block
// whose buckets share their rows (a factoriser-only network) comes back with
// zero bucket rows. Values beyond the export's limits are clipped to them.
void import_network(const NetworkParameters& block, FloatNetwork& net);
// True when some bucket row is not zero (a factoriser-only run would ignore it).
bool has_bucket_rows(const FloatNetwork& net);

// Heap storage for one parameter block.
std::unique_ptr<NetworkParameters> make_parameter_block();
// Writes the block through a temporary file that takes the place of `path`
// only when all of it was written (tools/output/output_file.h); on a
// failure `error` (when given) says why.
bool save_parameter_block(const NetworkParameters& block, const std::string& path,
                          std::string* error = nullptr);
bool load_parameter_block(const std::string& path, NetworkParameters& block);

// The engine's integer evaluation of a position with the given block,
// side to move's view, centipawns (scalar_evaluate of nnue/scalar_evaluate.h).
int quantised_evaluate(const NetworkParameters& block, const PackedPosition& p);

}  // namespace trainer
