// The output layer: vector code against the scalar reference of the tools
// (nnue/scalar_evaluate.h), output buckets and colour symmetry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/nnue/nnue_test_support.h"
#include "tests/test_helpers.h"

using namespace nnue_test;
using test_helpers::set_position;

namespace {

struct alignas(64) Halves {
    int16_t us[HIDDEN_SIZE];
    int16_t them[HIDDEN_SIZE];
};

TEST(Evaluate, VectorOutputLayerEqualsScalarFormula) {
    std::mt19937_64 random(7);
    const int16_t edges[] = {-32768, -256, -1, 0, 1, 2, 127, 128, 254, 255, 256, 1000, 32767};
    Halves h;
    auto fill = [&](auto value) {
        for (int i = 0; i < HIDDEN_SIZE; ++i) {
            h.us[i] = value();
            h.them[i] = value();
        }
    };
    for (int round = 0; round < 48; ++round) {
        switch (round % 6) {
            case 0:
                fill([&] { return int16_t(int(random() % 801) - 400); });
                break;
            case 1:
                fill([&] { return edges[random() % std::size(edges)]; });
                break;
            case 2:
                fill([&] { return int16_t(random()); });
                break;
            case 3:
                fill([&] { return int16_t(random() % 4 ? 0 : int(random() % 256)); });
                break;
            case 4:
                fill([&] { return int16_t(random() % 2 ? 255 : int(random() % 256)); });
                break;
            case 5:
                fill([&] { return int16_t(random() % 8 ? -5 : int(random() % 300)); });
                break;
        }
        for (int bucket = 0; bucket < OUTPUT_BUCKET_COUNT; ++bucket)
            ASSERT_EQ(output_layer(h.us, h.them, bucket),
                      scalar_output(quillfen_network_blob, h.us, h.them, bucket))
                << "round " << round << " bucket " << bucket;
    }
    // Every activation 0, then every activation 255 (from at or above the ceiling).
    for (int16_t low : {int16_t(-32768), int16_t(-1), int16_t(0)})
        for (int bucket = 0; bucket < OUTPUT_BUCKET_COUNT; ++bucket) {
            std::fill(std::begin(h.us), std::end(h.us), low);
            std::fill(std::begin(h.them), std::end(h.them), low);
            EXPECT_EQ(output_layer(h.us, h.them, bucket),
                      quillfen_network_blob.output_biases[bucket] * 400 / 16320);
        }
    for (int16_t high : {int16_t(255), int16_t(256), int16_t(32767)})
        for (int bucket = 0; bucket < OUTPUT_BUCKET_COUNT; ++bucket) {
            std::fill(std::begin(h.us), std::end(h.us), high);
            std::fill(std::begin(h.them), std::end(h.them), high);
            int64_t weight_sum = 0;
            for (auto& half : quillfen_network_blob.output_weights[bucket])
                for (int16_t w : half) weight_sum += w;
            const int32_t sum = int32_t(uint32_t(int64_t(255) * 255 * weight_sum));
            const int32_t expected =
                int32_t(uint32_t(sum / 255 + quillfen_network_blob.output_biases[bucket]) * 400u) / 16320;
            EXPECT_EQ(output_layer(h.us, h.them, bucket), expected) << high;
        }
    // The largest sums the weights allow: activation 255 on every lane whose
    // weight has one sign (all of them, or every other one), 0 elsewhere.
    // The 32-bit sum and the scaling by EVAL_SCALE wrap; the reference must
    // wrap with the engine, and without a signed overflow.
    int wrapped = 0;
    for (int sign : {1, -1})
        for (int stride : {1, 2})
            for (int bucket = 0; bucket < OUTPUT_BUCKET_COUNT; ++bucket) {
                int64_t exact = 0;
                for (int i = 0; i < HIDDEN_SIZE; ++i) {
                    const int16_t wu = quillfen_network_blob.output_weights[bucket][0][i];
                    const int16_t wt = quillfen_network_blob.output_weights[bucket][1][i];
                    h.us[i] = i % stride == 0 && wu * sign > 0 ? 255 : 0;
                    h.them[i] = i % stride == 0 && wt * sign > 0 ? 255 : 0;
                    exact += 65025 * int64_t(h.us[i] ? wu : 0) + 65025 * int64_t(h.them[i] ? wt : 0);
                }
                const int64_t scaled = (exact / 255 + quillfen_network_blob.output_biases[bucket]) * 400;
                wrapped += scaled != int32_t(scaled);
                ASSERT_EQ(output_layer(h.us, h.them, bucket),
                          scalar_output(quillfen_network_blob, h.us, h.them, bucket))
                    << "sign " << sign << " stride " << stride << " bucket " << bucket;
            }
    EXPECT_GT(wrapped, 0) << "no case reached the wrap of the 32-bit scaling";
}

// The scalar reference of the tools equals the engine, accumulators
// included, along random games.
TEST(Evaluate, EngineEqualsScalarReference) { EXPECT_GT(compare_with_scalar_reference(11), 150); }

// An accumulator with one lane per half set so that the output sum is
// exactly `target`: a^2 * w_us + c^2 * w_them = target, searched over the
// block's own weights. False when the weights cannot produce it.
bool craft_sum(int bucket, int32_t target, Halves& h) {
    const int16_t* w_us = quillfen_network_blob.output_weights[bucket][0];
    const int16_t* w_them = quillfen_network_blob.output_weights[bucket][1];
    std::map<int, int> them_lane;  // weight -> a lane carrying it
    for (int i = 0; i < HIDDEN_SIZE; ++i)
        if (w_them[i]) them_lane.emplace(w_them[i], i);
    std::map<int, int> us_lane;
    for (int i = 0; i < HIDDEN_SIZE; ++i)
        if (w_us[i]) us_lane.emplace(w_us[i], i);
    const std::vector<std::pair<int, int>> us_list(us_lane.begin(), us_lane.end());
    const std::vector<std::pair<int, int>> them_list(them_lane.begin(), them_lane.end());
    for (const auto& [wu, lu] : us_list)
        for (int a = 0; a <= 255; ++a) {
            const int64_t rest = int64_t(target) - int64_t(a) * a * wu;
            for (const auto& [wt, lt] : them_list) {
                if (rest % wt) continue;
                const int64_t square = rest / wt;
                if (square < 0 || square > 255 * 255) continue;
                int c = 0;
                while (c * c < square) ++c;
                if (c * c != square) continue;
                std::fill(std::begin(h.us), std::end(h.us), int16_t(0));
                std::fill(std::begin(h.them), std::end(h.them), int16_t(0));
                h.us[lu] = int16_t(a);
                h.them[lt] = int16_t(c);
                return true;
            }
        }
    return false;
}

// Negative sums truncate toward zero in both divisions.
TEST(Evaluate, NegativeSumsTruncateTowardZero) {
    const int bucket = 7;
    const int bias = quillfen_network_blob.output_biases[bucket];
    struct Case {
        int32_t sum;
        int32_t expected;
    };
    // -254 / 255 is 0 and -255 / 255 is -1; the second group lands the
    // biased value on -41 and -1 so that the division by 16320 truncates a
    // negative number (-16400 / 16320 = -1, -400 / 16320 = 0).
    const Case cases[] = {
        {-254, bias * 400 / 16320},   {-255, (bias - 1) * 400 / 16320}, {-256, (bias - 1) * 400 / 16320},
        {(-41 - bias) * 255 - 7, -1}, {(-1 - bias) * 255 - 254, 0},
    };
    int crafted = 0;
    for (const Case& c : cases) {
        Halves h;
        if (!craft_sum(bucket, c.sum, h)) continue;
        ++crafted;
        EXPECT_EQ(scalar_output(quillfen_network_blob, h.us, h.them, bucket), c.expected) << c.sum;
        EXPECT_EQ(output_layer(h.us, h.them, bucket), c.expected) << c.sum;
    }
    EXPECT_GE(crafted, 3) << "the block's weights could not produce enough of the crafted sums";
}

TEST(Evaluate, OutputBucketByPieceCount) {
    const int expected[33] = {-1, -1, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3,
                              3,  4,  4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7};
    for (int n = 2; n <= 32; ++n) EXPECT_EQ(output_bucket(n), expected[n]) << n;

    // evaluate(position, accumulators) picks the bucket from the board: remove pieces one by one
    // from the start position (kings stay) and compare with each bucket.
    const std::string placement = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    std::string board = placement;
    for (int n = 32; n >= 2; --n) {
        set_position(board + " w - - 0 1");
        ASSERT_EQ(popcount(position.occupied), n);
        const Accumulator& top = accumulators.entries[0];
        EXPECT_EQ(evaluate(position, accumulators),
                  output_layer(top.values[white], top.values[black], expected[n]))
            << n;
        // Replace the next non-king piece by an empty square.
        for (char& ch : board)
            if (std::isalpha(static_cast<unsigned char>(ch)) && ch != 'k' && ch != 'K') {
                ch = '1';
                break;
            }
    }
}

// A position and its colour mirror (ranks reversed, colours and side to move
// exchanged) evaluate identically, and their halves swap.
TEST(Evaluate, ColourMirrorSymmetry) {
    const char* starts[] = {
        "startpos",
        "r3k2r/pppq1ppp/2n2n2/2bpp3/2BPP1b1/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1",
        "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 1",
        "8/5pk1/6p1/8/3K4/8/5P2/8 b - - 0 1",
    };
    std::mt19937_64 random(99);
    std::vector<std::string> fens;
    for (const char* start : starts) {
        set_position(start);
        BoardState frames[40];
        for (int ply = 0; ply < 40; ++ply) {
            MoveList list;
            generate_legal(position, list);
            if (list.count() == 0) break;
            make_move(position, list.moves[random() % list.count()], frames[ply]);
            fens.push_back(position_to_fen(position));
        }
    }
    ASSERT_GT(fens.size(), 100u);
    for (const std::string& fen : fens) {
        set_position(fen);
        const int32_t eval = evaluate(position, accumulators);
        Accumulator original = accumulators.entries[0];
        const std::string mirrored = mirrored_fen();
        set_position(mirrored);
        EXPECT_EQ(evaluate(position, accumulators), eval) << fen << " / " << mirrored;
        EXPECT_EQ(std::memcmp(original.values[white], accumulators.entries[0].values[black],
                              sizeof(original.values[white])),
                  0)
            << fen;
    }
}

}  // namespace
