// The network parameter block compiled into the executable, its constants,
// the king buckets and the input feature numbering.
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

// The embedded block (read-only, 64-byte aligned).
extern const NetworkParameters& network_parameters;

extern const uint8_t king_bucket_table[64];

inline const int16_t* feature_row(int bucket, int feature) {
    return network_parameters.feature_weights[bucket][feature];
}
inline const int16_t* bias_row() { return network_parameters.feature_biases; }
inline const int16_t* output_weight_half(int bucket, int half) {
    return network_parameters.output_weights[bucket][half];
}
inline int output_bias(int bucket) { return network_parameters.output_biases[bucket]; }

// (white feature, black feature) of a piece on a square, without the bucket term.
inline std::pair<int, int> feature_indices(Piece piece, Square square, bool white_mirror,
                                           bool black_mirror) {
    int w = piece * 64 + (white_mirror ? square ^ 63 : square ^ 56);
    int b = ((piece + 6) % 12) * 64 + (black_mirror ? square ^ 7 : square);
    return {w, b};
}
