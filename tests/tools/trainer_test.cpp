#include "tools/trainer/trainer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/position.h"
#include "nnue/accumulator.h"
#include "nnue/evaluate.h"
#include "tests/test_helpers.h"
#include "tools/trainer/checkpoint.h"
#include "tools/trainer/dataset.h"
#include "tools/trainer/float_network.h"
#include "tools/trainer/schedule.h"
#include "tools/trainer/yardstick.h"

using namespace trainer;

namespace {

const char* const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/3k4/8/8/8/K6R b - - 3 1",
    "2kr3r/ppp2ppp/8/8/8/8/PPP2PPP/2KR3R w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1",
};

PackedPosition packed(const char* fen, int16_t score = 0, uint8_t result = 1) {
    PackedPosition p;
    EXPECT_TRUE(position_from_fen(fen, p)) << fen;
    p.score = score;
    p.result = result;
    return p;
}

// A network whose bucket rows differ from each other, so bucket mistakes show.
void randomise_buckets(FloatNetwork& net, uint64_t seed, float spread) {
    uint64_t state = seed;
    for (int r = 0; r < BUCKET_ROWS; ++r) {
        if (row_never_active(r / FEATURES_PER_BUCKET, r % FEATURES_PER_BUCKET)) continue;
        for (int j = 0; j < H; ++j) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            net.bucket_weights[size_t(r) * H + j] = spread * (float(state >> 40) / float(1 << 24) * 2 - 1);
        }
    }
    for (int j = 0; j < H; ++j) net.feature_biases[j] = 0.05f * float(j % 7) - 0.1f;
    for (int b = 0; b < OUTPUT_BUCKET_COUNT; ++b) net.output_biases[b] = 0.01f * float(b) - 0.03f;
}

TEST(RateSchedule, CosineFallsWithEveryBatchOfTheRun) {
    RateSchedule cosine;
    cosine.lr = 0.001;
    cosine.lr_final = 0.00001;
    cosine.epochs = 2;
    cosine.batches_per_epoch = 101;
    EXPECT_DOUBLE_EQ(cosine.rate(0, 0), 0.001);
    EXPECT_DOUBLE_EQ(cosine.rate(1, 100), 0.00001);
    // Batch 101 of 202 (from 0) lies at 101/201 of the run: just past the middle.
    const double middle = 0.00001 + 0.5 * (0.001 - 0.00001) * (1 + std::cos(M_PI * 101.0 / 201.0));
    EXPECT_DOUBLE_EQ(cosine.rate(1, 0), middle);
    // Within an epoch the rate falls batch by batch, not once per epoch.
    double previous = cosine.rate(0, 0);
    for (int epoch = 0; epoch < 2; ++epoch)
        for (int batch = epoch == 0 ? 1 : 0; batch < 101; ++batch) {
            const double now = cosine.rate(epoch, batch);
            EXPECT_LT(now, previous) << epoch << " " << batch;
            previous = now;
        }
    // A run of one batch stays at the starting rate.
    cosine.epochs = 1;
    cosine.batches_per_epoch = 1;
    EXPECT_DOUBLE_EQ(cosine.rate(0, 0), 0.001);
}

TEST(RateSchedule, StepsAndWarmUp) {
    RateSchedule steps;
    steps.lr = 0.01;
    steps.lr_step = 2;
    steps.lr_gamma = 0.5;
    steps.epochs = 5;
    steps.batches_per_epoch = 10;
    const std::tuple<int, int, double> step_cases[] = {{0, 0, 0.01},  {0, 9, 0.01},  {1, 5, 0.01},
                                                       {2, 0, 0.005}, {3, 9, 0.005}, {4, 3, 0.0025}};
    for (const auto& [epoch, batch, expected] : step_cases)
        EXPECT_DOUBLE_EQ(steps.rate(epoch, batch), expected) << epoch << " " << batch;

    // The warm-up counts batches over the whole run, across epoch ends.
    RateSchedule warm = steps;
    warm.warmup_batches = 15;
    EXPECT_DOUBLE_EQ(warm.rate(0, 0), 0.01 / 15);
    EXPECT_DOUBLE_EQ(warm.rate(0, 9), 0.01 * 10 / 15);
    EXPECT_DOUBLE_EQ(warm.rate(1, 4), 0.01);
    EXPECT_DOUBLE_EQ(warm.rate(1, 5), 0.01);
    EXPECT_DOUBLE_EQ(warm.rate(2, 0), 0.005);
}

TEST(Yardstick, BestScaleFindsTheSpreadOfTheTargets) {
    // Targets that are exactly sigmoid(f * y): the fit finds f, where the
    // loss vanishes, whatever the plain loss at factor 1.
    for (double factor : {0.6, 1.0, 1.25, 2.5}) {
        std::vector<double> outputs;
        std::vector<float> targets;
        for (int i = -200; i <= 200; ++i) {
            const double y = i / 50.0;
            outputs.push_back(y);
            targets.push_back(float(1 / (1 + std::exp(-factor * y))));
        }
        const ScaleFit fit = best_scale(outputs, targets);
        EXPECT_NEAR(fit.factor, factor, 1e-3) << factor;
        EXPECT_LT(fit.fitted_loss, 1e-9) << factor;
        EXPECT_LE(fit.fitted_loss, fit.loss) << factor;
        if (factor != 1.0) {
            EXPECT_GT(fit.loss, 1e-4) << factor;
        }
    }
}

}  // namespace

TEST(TrainerNetwork, NeverActiveRows) {
    const struct {
        int bucket, feature;
        bool never;
    } cases[] = {
        {0, 0 * 64 + 3, true},  // own pawn on the own back rank
        {0, 6 * 64 + 60, true},  // enemy pawn on the last rank
        {0, 0 * 64 + 8, false},  // own pawn on the second rank
        {3, 5 * 64 + 3, false},  // own king on d1: bucket 3
        {3, 5 * 64 + 4, true},  // own king on e1: mirrored to d1, so never seen
        {0, 5 * 64 + 0, false},  // own king on a1: bucket 0
        {1, 5 * 64 + 0, true},  // ... and never in bucket 1
        {9, 5 * 64 + 59, false},  // own king on d8: bucket 9
        {9, 11 * 64 + 63, false},  // the enemy king may stand anywhere
    };
    for (const auto& c : cases)
        EXPECT_EQ(row_never_active(c.bucket, c.feature), c.never) << c.bucket << " " << c.feature;
}

TEST(TrainerNetwork, ExportPutsQuantisedValuesAtTheirOffsets) {
    FloatNetwork net;  // all zero
    auto set_row = [&](FloatBuffer& a, int row, int j, float v) { a[size_t(row) * H + j] = v; };
    set_row(net.factor_weights, 65, 3, 0.5f);  // shared by every bucket
    set_row(net.bucket_weights, 3 * 768 + 65, 3, 0.25f);  // plus bucket 3's own part
    set_row(net.bucket_weights, 7 * 768 + 400, 1023, 5.0f);  // beyond the clip
    set_row(net.factor_weights, 3, 0, 0.7f);  // pawn on the back rank: dropped
    set_row(net.bucket_weights, 0 * 768 + 5 * 64 + 4, 9, 0.7f);  // own king on e1, mirrored away
    net.feature_biases[7] = -0.1f;
    net.feature_biases[8] = 4.0f;  // beyond the bias clip
    net.output_weights[(2 * 2 + 1) * H + 5] = 1.5f;
    net.output_weights[(6 * 2 + 0) * H + 0] = -3.0f;  // beyond |w| <= 128
    net.output_biases[4] = 0.1f;

    auto block = make_parameter_block();
    ExportReport report;
    export_network(net, *block, &report);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quillfen_export_" + std::to_string(::getpid()) + ".bin"))
            .string();
    ASSERT_TRUE(save_parameter_block(*block, path));
    ASSERT_EQ(std::filesystem::file_size(path), 15763472u);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    auto at = [&](size_t offset) {
        return int16_t(uint8_t(bytes[offset]) | (uint8_t(bytes[offset + 1]) << 8));
    };
    auto weight = [&](int bucket, int feature, int j) {
        return at(((size_t(bucket) * 768 + feature) * 1024 + j) * 2);
    };

    const struct {
        size_t offset;
        int16_t expected;
    } cases[] = {
        {((size_t(3) * 768 + 65) * 1024 + 3) * 2, 191},  // (0.5 + 0.25) * 255 = 191.25
        {((size_t(0) * 768 + 65) * 1024 + 3) * 2, 128},  // 0.5 * 255 = 127.5, rounded away from zero
        {((size_t(9) * 768 + 65) * 1024 + 3) * 2, 128},
        {((size_t(7) * 768 + 400) * 1024 + 1023) * 2, 1000},
        {((size_t(4) * 768 + 3) * 1024 + 0) * 2, 0},
        {((size_t(0) * 768 + 5 * 64 + 4) * 1024 + 9) * 2, 0},
        {15728640 + 7 * 2, -26},  // -25.5
        {15728640 + 8 * 2, 767},
        {15730688 + ((2 * 2 + 1) * 1024 + 5) * 2, 96},
        {15730688 + ((6 * 2 + 0) * 1024 + 0) * 2, -128},
        {15763456 + 4 * 2, 1632},  // 0.1 * 255 * 64
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.offset), c.expected) << c.offset;
    EXPECT_EQ(weight(3, 65, 4), 0);
    EXPECT_EQ(report.clipped_feature_weights, 1u);
    EXPECT_EQ(report.clipped_biases, 1u);
    EXPECT_EQ(report.clipped_output_weights, 1u);
    EXPECT_LE(report.worst_lane, 32767);
}

TEST(TrainerNetwork, QuantisedFormulaMatchesTheEngine) {
    // The trainer's integer evaluation on the engine's own compiled-in block
    // must give exactly what the engine's evaluate(position, accumulators) gives.
    for (const char* fen : FENS) {
        ASSERT_EQ(set_from_fen(position, game_history, fen), 0) << fen;
        reset_accumulators(accumulators, position);
        EXPECT_EQ(quantised_evaluate(quillfen_network_blob, packed(fen)), evaluate(position, accumulators))
            << fen;
    }
}

TEST(TrainerNetwork, FloatForwardMatchesQuantisedWithinRounding) {
    FloatNetwork net;
    net.initialise(11);
    randomise_buckets(net, 5, 0.05f);
    // Scale the outputs up so that evaluations are hundreds of centipawns.
    for (float& w : net.output_weights) w *= 10;
    auto block = make_parameter_block();
    export_network(net, *block);
    // The float pass on the exported weights differs from the engine's
    // integers only by the truncating divisions (under 1.1 cp together).
    double largest = 0;
    for (const char* fen : FENS) {
        const PackedPosition p = packed(fen);
        const double exact = EVAL_SCALE * forward(net, p, true);
        const int quantised = quantised_evaluate(*block, p);
        largest = std::max(largest, std::abs(exact));
        EXPECT_NEAR(quantised, exact, 1.1) << fen;
    }
    EXPECT_GT(largest, 100.0);  // the comparison is not between near-zero values
}

TEST(TrainerNetwork, ImportIsTheExportsInverse) {
    // Fine-tuning starts from a network's block: the imported weights must
    // export to the same bytes, and a factoriser-only network must come back
    // without bucket rows so that a factoriser-only run sees all of it.
    for (bool buckets : {false, true}) {
        FloatNetwork original;
        original.initialise(17);
        if (buckets) randomise_buckets(original, 6, 0.05f);
        for (float& w : original.output_weights) w *= 10;
        auto block = make_parameter_block();
        export_network(original, *block);

        FloatNetwork imported;
        import_network(*block, imported);
        EXPECT_EQ(has_bucket_rows(imported), buckets);
        auto again = make_parameter_block();
        export_network(imported, *again);
        EXPECT_EQ(std::memcmp(block.get(), again.get(), sizeof(NetworkParameters)), 0) << buckets;

        OptimiserState opt;
        TrainSettings settings;
        settings.factoriser_only = !buckets;
        Trainer t(imported, opt, settings);
        for (const char* fen : FENS) {
            const PackedPosition p = packed(fen);
            EXPECT_NEAR(EVAL_SCALE * t.predict(p), quantised_evaluate(*block, p), 1.1)
                << fen << " " << buckets;
        }
    }
    // The engine's own block, whatever kind it is.
    FloatNetwork engine;
    import_network(quillfen_network_blob, engine);
    auto block = make_parameter_block();
    export_network(engine, *block);
    EXPECT_EQ(std::memcmp(block.get(), &quillfen_network_blob, sizeof(NetworkParameters)), 0);
}

TEST(TrainerPasses, TrainingForwardMatchesReference) {
    for (bool quantise : {false, true})
        for (bool factoriser_only : {false, true}) {
            FloatNetwork net;
            net.initialise(3);
            if (!factoriser_only) randomise_buckets(net, 9, 0.05f);
            OptimiserState opt;
            TrainSettings settings;
            settings.factoriser_only = factoriser_only;
            settings.quantise = quantise;
            Trainer t(net, opt, settings);
            for (const char* fen : FENS) {
                const PackedPosition p = packed(fen);
                EXPECT_NEAR(t.predict(p), forward(net, p, quantise), 1e-4)
                    << fen << " factoriser only " << factoriser_only << " quantise " << quantise;
            }
        }
}

TEST(TrainerPasses, GradientsMatchFiniteDifferences) {
    FloatNetwork net;
    net.initialise(21);
    randomise_buckets(net, 4, 0.05f);
    for (float& w : net.output_weights) w *= 8;
    OptimiserState opt;
    TrainSettings settings;
    settings.result_weight = 0.5f;
    settings.loss_power = 2.5f;
    settings.quantise = false;  // rounding would make the loss a step function
    std::vector<PackedPosition> batch;
    for (int i = 0; i < int(std::size(FENS)); ++i)
        batch.push_back(packed(FENS[i], int16_t(150 * i - 300), uint8_t(i % 3)));
    std::vector<uint32_t> indices(batch.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint32_t(i);

    Trainer t(net, opt, settings);
    t.accumulate(batch.data(), indices.data(), int(batch.size()));

    auto mean_loss = [&] {
        double sum = 0;
        for (const PackedPosition& p : batch)
            sum += sample_loss(forward(net, p), make_sample(p, settings).target, settings, nullptr);
        return sum / batch.size();
    };
    auto numeric = [&](float& parameter) {
        const float saved = parameter, h = 1e-3f;
        parameter = saved + h;
        const double up = mean_loss();
        parameter = saved - h;
        const double down = mean_loss();
        parameter = saved;
        return (up - down) / (2.0 * h);
    };
    // Rows active in the start position for the side to move (white,
    // bucket 3): the white knight on g1 (row 3 * 768 + 65) and, from black's
    // side, the same knight (row 3 * 768 + 505).
    struct Case {
        const char* name;
        float* parameter;
        double analytic;
    };
    std::vector<Case> cases;
    for (int j : {0, 17, 300, 1023}) {
        for (int row : {3 * 768 + 65, 3 * 768 + 505})
            cases.push_back(
                {"row", &net.bucket_weights[size_t(row) * H + j], t.row_gradients()[size_t(row) * H + j]});
        cases.push_back({"bias", &net.feature_biases[j], t.bias_gradients()[j]});
        const size_t out = (size_t(7) * 2 + 1) * H + j;
        cases.push_back({"output", &net.output_weights[out], t.output_gradients()[out]});
    }
    for (int b : {0, 7})
        cases.push_back({"output bias", &net.output_biases[b], t.output_bias_gradients()[b]});
    int nonzero = 0;
    for (const Case& c : cases) {
        const double expected = numeric(*c.parameter);
        EXPECT_NEAR(c.analytic, expected, 1e-3 * std::abs(expected) + 2e-6) << c.name;
        nonzero += std::abs(expected) > 1e-5;
    }
    EXPECT_GT(nonzero, int(cases.size()) / 2);
}

TEST(TrainerPasses, ResultsDoNotDependOnTheThreadCountAndTrainingLearns) {
    // A learnable target: the score is the material balance.
    std::vector<PackedPosition> data;
    uint64_t state = 99;
    auto next = [&](uint64_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % n;
    };
    const int VALUES[12] = {100, 300, 300, 500, 900, 0, -100, -300, -300, -500, -900, 0};
    while (data.size() < 4096) {
        Bitboard pieces[12] = {}, used = 0;
        int material = 0;
        auto place = [&](int piece) {
            for (;;) {
                Square s = Square(next(64));
                if ((used & square_bb(s)) || (piece % 6 == 0 && (s < 8 || s >= 56))) continue;
                used |= square_bb(s), pieces[piece] |= square_bb(s), material += VALUES[piece];
                return;
            }
        };
        place(white_king), place(black_king);
        for (int k = int(next(20)); k > 0; --k) place(int(next(5)) + 6 * int(next(2)));
        data.push_back(pack_position(pieces, Color(next(2)), int16_t(material), 1));
    }
    std::vector<uint32_t> order(data.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);

    std::vector<FloatNetwork> trained(2);
    for (int threads : {1, 2}) {
        FloatNetwork& net = trained[threads - 1];
        net.initialise(8);
        for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
        OptimiserState opt;
        TrainSettings settings;
        settings.threads = threads;
        settings.result_weight = 0;
        settings.chunk_size = 48;  // does not divide the batch
        Trainer t(net, opt, settings);
        const double before = t.mean_loss(data);
        for (int epoch = 0; epoch < 3; ++epoch) {
            shuffle_indices(order, 1000 + epoch);
            for (size_t b = 0; b < order.size(); b += 1000)
                t.train_batch(data.data(), order.data() + b, int(std::min<size_t>(1000, order.size() - b)),
                              0.002f);
        }
        EXPECT_LT(t.mean_loss(data), before * 0.6) << threads;
    }
    EXPECT_EQ(trained[0].output_weights, trained[1].output_weights);
    EXPECT_EQ(trained[0].output_biases, trained[1].output_biases);
    EXPECT_EQ(trained[0].factor_weights, trained[1].factor_weights);
    EXPECT_EQ(trained[0].bucket_weights, trained[1].bucket_weights);
}

TEST(TrainerPasses, CheckpointRoundTripResumesExactly) {
    FloatNetwork net;
    net.initialise(2);
    OptimiserState opt;
    TrainSettings settings;
    settings.factoriser_only = true;
    std::vector<PackedPosition> batch;
    for (const char* fen : FENS) batch.push_back(packed(fen, 50, 2));
    std::vector<uint32_t> indices = {0, 1, 2, 3, 4, 5, 6};
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quillfen_checkpoint_" + std::to_string(::getpid()) + ".bin"))
                                 .string();
    {
        Trainer t(net, opt, settings);
        t.train_batch(batch.data(), indices.data(), 7, 0.01f);
        ASSERT_TRUE(save_checkpoint(path, net, opt, 4));
        t.train_batch(batch.data(), indices.data(), 7, 0.01f);
    }
    FloatNetwork resumed;
    OptimiserState resumed_opt;
    int epoch = 0;
    ASSERT_TRUE(load_checkpoint(path, resumed, &resumed_opt, &epoch));
    std::filesystem::remove(path);
    EXPECT_EQ(epoch, 4);
    EXPECT_EQ(resumed_opt.steps, 1u);
    Trainer t(resumed, resumed_opt, settings);
    t.train_batch(batch.data(), indices.data(), 7, 0.01f);
    EXPECT_EQ(resumed.factor_weights, net.factor_weights);
    EXPECT_EQ(resumed.output_weights, net.output_weights);
    EXPECT_EQ(resumed_opt.factor_v, opt.factor_v);
    EXPECT_EQ(resumed_opt.factor_steps, opt.factor_steps);
}

TEST(TrainerOptimiser, ARowsFirstUpdateIsAboutTheRateHoweverLateInTheRunItComes) {
    // Adam's first update of a weight, its moments corrected for their zero
    // start, is the rate times the sign of the gradient. A first-layer row
    // that no batch used for 5,000 steps must get that update too, and not
    // one corrected as if its moments had seen 5,000 gradients.
    constexpr float RATE = 0.001f;
    for (bool factoriser_only : {true, false}) {
        FloatNetwork net;
        net.initialise(3);
        randomise_buckets(net, 7, 0.02f);
        const FloatNetwork before = net;
        OptimiserState opt;
        opt.steps = 5000;
        TrainSettings settings;
        settings.factoriser_only = factoriser_only;
        Trainer t(net, opt, settings);
        const PackedPosition p = packed(FENS[1], 300, 0);
        const uint32_t index = 0;
        t.train_batch(&p, &index, 1, RATE);

        auto largest_move = [](const FloatBuffer& a, const FloatBuffer& b) {
            float largest = 0;
            for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
            return largest;
        };
        const float factor_move = largest_move(net.factor_weights, before.factor_weights);
        EXPECT_GT(factor_move, RATE * 0.9f) << factoriser_only;
        EXPECT_LT(factor_move, RATE * 1.01f) << factoriser_only;
        if (!factoriser_only) {
            const float bucket_move = largest_move(net.bucket_weights, before.bucket_weights);
            EXPECT_GT(bucket_move, RATE * 0.9f);
            EXPECT_LT(bucket_move, RATE * 1.01f);
        }
        // Each row used by the position counts one update; the others none.
        int counted = 0;
        for (uint32_t n : factoriser_only ? opt.factor_steps : opt.bucket_steps) {
            EXPECT_LE(n, 1u);
            counted += int(n);
        }
        EXPECT_GT(counted, 0);
        EXPECT_LE(counted, 2 * 32);
    }
}

TEST(TrainerYardstick, FixedTargetFromTheSideToMovesView) {
    // Each row: the loss must use score and result from the side to move's
    // view with result weight 0.3 and scale 400, whatever a run trains with.
    const NetworkParameters& block = quillfen_network_blob;
    struct Row {
        const char* fen;
        int16_t score;  // white's view
        uint8_t result;  // 0 black wins, 1 draw, 2 white wins
    };
    const Row rows[] = {
        {FENS[0], 35, 2}, {FENS[2], -120, 0}, {FENS[4], 900, 2}, {FENS[6], -40, 1}, {FENS[3], 0, 0}};
    std::vector<PackedPosition> positions;
    double expected = 0;
    for (const Row& r : rows) {
        const PackedPosition p = packed(r.fen, r.score, r.result);
        positions.push_back(p);
        const bool black_to_move = p.side_to_move == black;
        const double score = black_to_move ? -r.score : r.score;
        const double result = (black_to_move ? 2 - r.result : r.result) / 2.0;
        const double target = 0.7 / (1 + std::exp(-score / 400)) + 0.3 * result;
        const double prediction = 1 / (1 + std::exp(-quantised_evaluate(block, p) / 400.0));
        expected += (prediction - target) * (prediction - target);
    }
    expected /= std::size(rows);
    // The trainer keeps each target as a float (about 7 significant
    // digits); a wrong view, weight or scale moves the loss by far more.
    for (int threads : {1, 2, 3}) EXPECT_NEAR(yardstick_loss(block, positions, threads), expected, 1e-7);
    EXPECT_EQ(yardstick_loss(block, {}, 2), 0.0);
}

TEST(TrainerDataset, ExcludedGamesStayOutOfTraining) {
    // Two files of short games; the games of the second are the validation
    // set and must not be trained on even when that file is also in the data.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("quillfen_dataset_" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(dir);
    const std::string a = dir + "/a.qfg", b = dir + "/b.qfg";
    uint32_t seed = 7;
    for (const std::string& path : {a, b}) {
        datafile::GameWriter writer;
        ASSERT_TRUE(writer.open(path));
        for (int g = 0; g < 5; ++g) {
            ASSERT_EQ(set_from_fen(position, game_history, FENS[g % 2]), 0);
            datafile::GameRecord game;
            game.start = datafile::pack_position(position);
            game.result = uint8_t(g % 3);
            std::vector<BoardState> states(12);
            MoveList legal;
            for (int i = 0; i < 12; ++i) {
                generate_legal(position, legal);
                seed = seed * 1103515245u + 12345u;
                datafile::MoveEntry e{legal.moves[(seed >> 16) % legal.count()], int16_t(i * 10), true};
                game.moves.push_back(e);
                make_move(position, e.move, states[i]);
            }
            ASSERT_TRUE(writer.write(game));
        }
    }
    LoadSettings load;
    load.quiet = true;
    load.validation_fraction = 0;
    Dataset held_out, only_a, both;
    ASSERT_TRUE(load_dataset({b}, load, held_out));
    ASSERT_TRUE(load_dataset({a}, load, only_a));
    load.excluded = &held_out.game_hashes;
    ASSERT_TRUE(load_dataset({dir}, load, both));
    std::filesystem::remove_all(dir);
    EXPECT_EQ(held_out.games, 5u);
    EXPECT_EQ(both.games, 5u);
    EXPECT_EQ(both.excluded_games, 5u);
    ASSERT_EQ(both.train.size(), only_a.train.size());
    EXPECT_EQ(std::memcmp(both.train.data(), only_a.train.data(), both.train.size() * sizeof(PackedPosition)),
              0);
}
