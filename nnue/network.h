// The network parameter block compiled into the executable, its constants,
// the king buckets, the input feature numbering and the output buckets.
#pragma once

#include <cstdint>
#include <utility>

#include "core/types.h"

constexpr int HIDDEN_SIZE = 1024;
constexpr int KING_BUCKET_COUNT = 10;
constexpr int FEATURES_PER_BUCKET = 768;
constexpr int OUTPUT_BUCKET_COUNT = 8;
constexpr int QA = 255;
constexpr int QB = 64;
constexpr int EVAL_SCALE = 400;

struct NetworkParameters {
    int16_t feature_weights[KING_BUCKET_COUNT][FEATURES_PER_BUCKET][HIDDEN_SIZE];
    int16_t feature_biases[HIDDEN_SIZE];
    int16_t output_weights[OUTPUT_BUCKET_COUNT][2][HIDDEN_SIZE];
    int16_t output_biases[OUTPUT_BUCKET_COUNT];
};
static_assert(sizeof(NetworkParameters) == 15763472);

// The embedded block (read-only, 64-byte aligned). Defined by
// nnue/network_blob.S, which includes the network file chosen at build time.
extern "C" const NetworkParameters quillfen_network_blob;

// King bucket by the king's relative square (8 * relative rank + file, rank 0
// = the perspective's own back rank). Symmetric by file, so the mirroring of
// the features never changes a bucket.
inline constexpr uint8_t king_bucket_table[64] = {
    0, 1, 2, 3, 3, 2, 1, 0, 4, 4, 5, 5, 5, 5, 4, 4, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
};

// Bucket of a perspective whose own king stands on `king_square`.
constexpr int king_bucket(Color perspective, Square king_square) {
    return king_bucket_table[perspective == white ? king_square ^ 56 : king_square];
}
// A perspective is mirrored (files a..h read as h..a) while its own king
// stands on files e..h.
constexpr bool king_mirrored(Square king_square) { return king_square & 4; }

inline const int16_t* feature_row(int bucket, int feature) {
    return quillfen_network_blob.feature_weights[bucket][feature];
}
inline const int16_t* bias_row() { return quillfen_network_blob.feature_biases; }
inline const int16_t* output_weight_half(int bucket, int half) {
    return quillfen_network_blob.output_weights[bucket][half];
}
inline int output_bias(int bucket) { return quillfen_network_blob.output_biases[bucket]; }

// Output bucket for the number of pieces on the board: (n - 2) / 4, so 2..5
// pieces use bucket 0 and 30..32 bucket 7.
constexpr int output_bucket(int piece_count) { return (piece_count - 2) / 4; }

// (white feature, black feature) of a piece on a square, without the bucket term.
inline std::pair<int, int> feature_indices(Piece piece, Square square, bool white_mirror, bool black_mirror) {
    int w = piece * 64 + (white_mirror ? square ^ 63 : square ^ 56);
    int b = ((piece + 6) % 12) * 64 + (black_mirror ? square ^ 7 : square);
    return {w, b};
}
