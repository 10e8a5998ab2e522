/*
 * Turns packed positions into samples and runs them through the network, forward for the outputs
 * and backward for the gradient. Accumulate has the threads fill and order the samples; then,
 * chunk by chunk, forward_chunk leaves activations and partial output sums, every thread adds
 * those sums into outputs and derivatives, and backward_chunk turns the derivatives into gradient.
 * Mean_loss and predict take the forward half alone. All of these reuse the same sample,
 * activation and partial buffers, so calls on one Trainer must not overlap.
 */
#include "tools/trainer/trainer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/trainer/float_lanes.h"

namespace trainer {

namespace {

namespace fl = float_lanes;
using fl::Floats;
using fl::LANES;
// A block must hold a whole number of tiles, because the passes step through it tile by tile: 8
// lanes give tiles of 64 neurons, two to a block.
constexpr int TILE = 8 * LANES;  // neurons kept in registers at once
constexpr int BLOCK = 128;  // neurons per published partial sum
constexpr int BLOCKS = H / BLOCK;

// Rounds n values (a multiple of 8) to the nearest multiple of 1/scale
// (ties to even, as the export does).
void round_to_grid(float* values, const float* source, int n, float scale) {
    // Source and destination may be the same array, as in refresh_row. With scale 64 the value
    // 0.51 becomes 32.64, rounds to 33 and is stored as 33/64 = 0.515625.
    const Floats s = fl::splat(scale), inverse = fl::splat(1.0f / scale);
    for (int i = 0; i < n; i += LANES)
        fl::store(values + i, fl::mul(fl::round_even(fl::mul(fl::load(source + i), s)), inverse));
}

inline double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

}  // namespace

// ---------------------------------------------------------------- samples

Sample make_sample(const PackedPosition& p, const TrainSettings& s) {
    Features f;
    extract_features(p, s.factoriser_only, f);
    Sample out;
    std::memcpy(out.rows, f.rows, sizeof out.rows);
    out.count = uint8_t(f.count);
    out.output_bucket = uint8_t(f.output_bucket);
    const bool white_to_move = p.side_to_move == white;
    // Score and result are held from white's view and flipped here for black, so the target is
    // always that of the side to move. A result of 2 is a white win: it gives 1.0 with white to
    // move and (2 - 2) / 2 = 0.0 with black.
    const double score = white_to_move ? p.score : -p.score;
    const double result = (white_to_move ? p.result : 2 - p.result) / 2.0;
    // The score passes through the sigmoid first, so both terms lie in 0..1 and can be mixed. A
    // score of 0 in a lost game with weight 0.3 gives 0.7 * 0.5 + 0.3 * 0 = 0.35.
    out.target = float((1 - s.result_weight) * sigmoid(score / s.score_scale) + s.result_weight * result);
    return out;
}

double sample_loss(double y, float target, const TrainSettings& s, double* derivative) {
    // Multiplying y by EVAL_SCALE gives the units of the score, and dividing by score_scale then
    // puts prediction and target on the same sigmoid.
    const double k = EVAL_SCALE / s.score_scale;
    const double p = sigmoid(y * k);
    const double error = p - target, magnitude = std::abs(error);
    if (derivative) {
        // Chain rule through the power, the absolute value, the sigmoid and k. For p = 0.75,
        // target 0.5 and power 2 the loss is 0.0625, d_p is 0.5 and the derivative 0.5 * 0.1875 *
        // k. An exact hit yields 0, because with a power below 1 the pow here would be infinite.
        const double d_p = s.loss_power * std::pow(magnitude, s.loss_power - 1) * (error < 0 ? -1 : 1);
        *derivative = magnitude > 0 ? d_p * p * (1 - p) * k : 0.0;
    }
    return std::pow(magnitude, s.loss_power);
}

// ---------------------------------------------------------------- trainer

Trainer::Trainer(FloatNetwork& network, OptimiserState& optimiser, const TrainSettings& s)
    : net(network), opt(optimiser), settings(s), pool(s.threads), sync(s.threads) {
    // Every thread must own whole blocks, or two threads would share a partial sum. With 1024
    // neurons, 3 threads fail because 1024 % 384 is 256.
    if (H % (s.threads * BLOCK) != 0) {
        std::fprintf(stderr, "the thread count must be 1, 2, 4 or 8\n");
        std::abort();
    }
    // Also sizes the gradient and the touched flags, so a row index means a shared row in
    // factoriser-only mode and a bucket row otherwise.
    const size_t rows = s.factoriser_only ? FEATURES_PER_BUCKET : BUCKET_ROWS;
    effective.assign(rows * H, 0.0f);
    biases_used.assign(H, 0.0f);
    output_used.assign(size_t(OUTPUT_BUCKET_COUNT) * 2 * H, 0.0f);
    output_bias_used.assign(OUTPUT_BUCKET_COUNT, 0.0f);
    row_grad.assign(rows * H, 0.0f);
    touched.assign(rows, 0);
    bias_grad.assign(H, 0.0f);
    output_grad.assign(size_t(OUTPUT_BUCKET_COUNT) * 2 * H, 0.0f);
    output_bias_grad.assign(OUTPUT_BUCKET_COUNT, 0.0f);
    activations.resize(s.threads);
    // Sized for a full chunk: two perspectives per position, and just the neurons of the thread's
    // own slice.
    for (FloatBuffer& a : activations) a.assign(size_t(s.chunk_size) * 2 * slice_size(), 0.0f);
    // Two sets of partials, picked by the parity of the chunk, let a fast thread write the next
    // chunk's sums while a slower one still reads the current ones.
    partials.assign(size_t(2) * BLOCKS * s.chunk_size, 0.0f);
    refresh_used_weights();
}

void Trainer::refresh_used_weights() {
    pool.run([this](int t) { refresh_slice(t, true); });
}

// Rebuilds this thread's slice of one first-layer row as the passes read it.
void Trainer::refresh_row(int row, int j0, int n) {
    // Rows are stored one after another, H floats each, and j0 is the first neuron of the calling
    // thread's slice.
    const size_t o = size_t(row) * H + j0;
    float* e = &effective[o];
    if (settings.factoriser_only) {
        std::copy_n(&net.factor_weights[o], n, e);
    } else {
        // Every king bucket shares the same factoriser rows, found by the remainder: with 768
        // features per bucket, bucket row 800 adds shared row 32. The clip applies to the sum, not
        // to the two parts.
        const float* w = &net.bucket_weights[o];
        const float* f = &net.factor_weights[size_t(row % FEATURES_PER_BUCKET) * H + j0];
        for (int j = 0; j < n; ++j) e[j] = std::clamp(w[j] + f[j], -FEATURE_WEIGHT_CLIP, FEATURE_WEIGHT_CLIP);
    }
    // Rounding comes after the clip, so the passes see the clipped sum on the grid of 1/QA.
    if (settings.quantise) round_to_grid(e, e, n, QA);
}

// Rebuilds this thread's slice of the weight copies the passes read (the
// first-layer rows only when `rows` is set; the step refreshes the rows it
// changes itself).
void Trainer::refresh_slice(int thread, bool rows) {
    // Threads can run this side by side without locks, since each writes its own range of neurons
    // in every buffer.
    const int j0 = slice_begin(thread), n = slice_size();
    if (rows)
        for (int r = 0; r < int(touched.size()); ++r) refresh_row(r, j0, n);
    auto finish = [&](float* used, const float* source, int count, float scale) {
        if (settings.quantise)
            round_to_grid(used, source, count, scale);
        else
            std::copy_n(source, count, used);
    };
    finish(&biases_used[j0], &net.feature_biases[j0], n, QA);
    for (int half = 0; half < OUTPUT_BUCKET_COUNT * 2; ++half) {
        const size_t o = size_t(half) * H + j0;
        finish(&output_used[o], &net.output_weights[o], n, QB);
    }
    // The output biases belong to no neuron slice, so one thread writes them all.
    if (thread == 0)
        for (int b = 0; b < OUTPUT_BUCKET_COUNT; ++b)
            output_bias_used[b] = settings.quantise
                                      ? std::nearbyint(net.output_biases[b] * (QA * QB)) / (QA * QB)
                                      : net.output_biases[b];
}

// The loops run block by block over the thread's slice, and within a block
// over all positions of the chunk: the block's part of every row (512 bytes)
// is then reused by the whole chunk while it is still in the core's cache,
// instead of streaming whole 4 KiB rows for every position.
void Trainer::forward_chunk(int thread, int begin, int count, int parity) {
    // The caller must wait at the barrier after this before it reads the partials, since each
    // thread fills in just its own blocks.
    const int j0 = slice_begin(thread), size = slice_size();
    const float* weights = effective.data();
    const float* bias = biases_used.data();
    float* act = activations[thread].data();
    const Floats zero = fl::splat(0.0f), one = fl::splat(1.0f);
    for (int block_start = j0; block_start < j0 + size; block_start += BLOCK) {
        // The block number is global because slices start on block boundaries: thread 1 of 2
        // starts at neuron 512, which is block 4. The position comes last in the index, so threads
        // write separate runs of the array.
        float* partial = &partials[(size_t(parity) * BLOCKS + block_start / BLOCK) * settings.chunk_size];
        for (int i = 0; i < count; ++i) {
            const Sample& s = samples[sample_order[begin + i]];
            float block_sum = 0;
            for (int side = 0; side < 2; ++side) {
                const float* out = &output_used[(size_t(s.output_bucket) * 2 + side) * H];
                // The buffer holds one slice per perspective; taking off j0 lets the loops below
                // index it with the global neuron number j.
                float* a_out = act + (size_t(i) * 2 + side) * size - j0;
                for (int j = block_start; j < block_start + BLOCK; j += TILE) {
                    // The tile's accumulators stay in these eight vectors while all active rows
                    // are added, and memory is written once, after the clamp.
                    Floats acc[8];
                    for (int k = 0; k < 8; ++k) acc[k] = fl::load(bias + j + k * LANES);
                    for (int r = 0; r < s.count; ++r) {
                        const float* row = weights + size_t(s.rows[side][r]) * H + j;
                        for (int k = 0; k < 8; ++k) acc[k] = fl::add(acc[k], fl::load(row + k * LANES));
                    }
                    Floats sum = zero;
                    for (int k = 0; k < 8; ++k) {
                        // The activation is the square of the clamped accumulator. The clamped
                        // value is stored unsquared because backward_chunk needs both a and a * a.
                        const Floats a = fl::min(fl::max(acc[k], zero), one);
                        fl::store(a_out + j + k * LANES, a);
                        sum = fl::mul_add(fl::mul(a, a), fl::load(out + j + k * LANES), sum);
                    }
                    block_sum += fl::sum(sum);
                }
            }
            partial[i] = block_sum;
        }
    }
}

// Needs the activations that forward_chunk left for this very chunk, so it must run before the
// thread's next forward pass overwrites them.
void Trainer::backward_chunk(int thread, int begin, int count, const float* dy) {
    const int j0 = slice_begin(thread), size = slice_size();
    float* grad = row_grad.data();
    const float* act = activations[thread].data();
    const Floats one = fl::splat(1.0f);
    for (int block_start = j0; block_start < j0 + size; block_start += BLOCK) {
        for (int i = 0; i < count; ++i) {
            const Sample& s = samples[sample_order[begin + i]];
            // A zero derivative would add nothing to any gradient.
            if (dy[i] == 0.0f) continue;
            const Floats d = fl::splat(dy[i]), d2 = fl::splat(2.0f * dy[i]);
            for (int side = 0; side < 2; ++side) {
                const size_t out_offset = (size_t(s.output_bucket) * 2 + side) * H;
                const float* out = &output_used[out_offset];
                float* out_grad = &output_grad[out_offset];
                const float* a_in = act + (size_t(i) * 2 + side) * size - j0;
                for (int j = block_start; j < block_start + BLOCK; j += TILE) {
                    Floats g[8];
                    for (int k = 0; k < 8; ++k) {
                        const int n = j + k * LANES;
                        const Floats a = fl::load(a_in + n);
                        // The output weight's gradient is dy * a * a, and the accumulator's is 2 *
                        // dy * a * weight. With dy = 0.1, a = 0.5 and weight 2 that adds 0.025 to
                        // the former and makes g 0.2.
                        fl::store(out_grad + n, fl::mul_add(d, fl::mul(a, a), fl::load(out_grad + n)));
                        // d(a^2)/d(acc) = 2a inside the clamp, 0 where it saturates
                        // at 1 (at 0 the factor a is already 0).
                        g[k] = fl::keep_below(fl::mul(fl::mul(d2, a), fl::load(out + n)), a, one);
                        fl::store(&bias_grad[n], fl::add(fl::load(&bias_grad[n]), g[k]));
                    }
                    // The accumulator is a plain sum of rows, so each active row receives the same
                    // gradient g as the bias.
                    for (int r = 0; r < s.count; ++r) {
                        float* row = grad + size_t(s.rows[side][r]) * H + j;
                        for (int k = 0; k < 8; ++k)
                            fl::store(row + k * LANES, fl::add(fl::load(row + k * LANES), g[k]));
                    }
                }
            }
        }
    }
}

void Trainer::order_samples(int count, bool by_buckets) {
    sample_order.resize(count);
    if (!by_buckets) {
        for (int i = 0; i < count; ++i) sample_order[i] = i;
        return;
    }
    // Counting sort by the pair of king buckets (side to move, other side):
    // neighbours then share most of their rows, which stay in cache.
    constexpr int KEYS = KING_BUCKET_COUNT * KING_BUCKET_COUNT;
    // A perspective's first active row stands for its king bucket: dividing by the features per
    // bucket gives the bucket number.
    auto key = [this](int i) {
        return samples[i].rows[0][0] / FEATURES_PER_BUCKET * KING_BUCKET_COUNT +
               samples[i].rows[1][0] / FEATURES_PER_BUCKET;
    };
    // Counts go in one place to the right, so that after the running sum start[k] is the first
    // slot of key k. Keys 2, 0, 2 give starts 0, 1, 1 and the order 1, 0, 2; equal keys keep their
    // input order.
    int start[KEYS + 1] = {};
    for (int i = 0; i < count; ++i) ++start[key(i) + 1];
    for (int k = 0; k < KEYS; ++k) start[k + 1] += start[k];
    for (int i = 0; i < count; ++i) sample_order[start[key(i)]++] = i;
}

double Trainer::accumulate(const PackedPosition* data, const uint32_t* indices, int count) {
    samples.resize(count);
    loss_sum = 0;
    // The gradient is scaled to the mean, while the returned loss stays a sum. Gradients add up
    // over repeated calls until a step clears them.
    const float scale = 1.0f / count;  // gradient of the mean loss
    pool.run([&](int t) {
        const int threads = settings.threads;
        // The shares cover every sample once even when the division leaves a remainder: 10 samples
        // on 4 threads split at 2, 5 and 7.
        for (int i = count * t / threads; i < count * (t + 1) / threads; ++i) {
            samples[i] = make_sample(data[indices[i]], settings);
            // Samples of different threads can mark the same row, hence the atomic store. Relaxed
            // order is enough, as the flag carries no other data and the barrier below orders
            // later reads.
            for (int side = 0; side < 2; ++side)
                for (int r = 0; r < samples[i].count; ++r)
                    std::atomic_ref<uint8_t>(touched[samples[i].rows[side][r]])
                        .store(1, std::memory_order_relaxed);
        }
        // The sort on thread 0 reads the samples of all threads, so they must be complete first;
        // the second barrier holds the others until the order is written.
        sync.arrive_and_wait();
        if (t == 0) order_samples(count, !settings.factoriser_only);
        sync.arrive_and_wait();
        std::vector<float> dy(settings.chunk_size);
        // The one barrier in this loop also limits the lead to a single chunk, which is why two
        // parities of partials suffice.
        for (int begin = 0, chunk = 0; begin < count; begin += settings.chunk_size, ++chunk) {
            const int n = std::min(settings.chunk_size, count - begin);
            forward_chunk(t, begin, n, chunk & 1);
            sync.arrive_and_wait();
            // Every thread derives the same output gradients from the
            // published partials; thread 0 also keeps the books.
            for (int i = 0; i < n; ++i) {
                const Sample& s = samples[sample_order[begin + i]];
                // Bias first, then the blocks in rising order, so every thread arrives at the same
                // y to the last bit.
                double y = output_bias_used[s.output_bucket];
                for (int b = 0; b < BLOCKS; ++b)
                    y += partials[(size_t(chunk & 1) * BLOCKS + b) * settings.chunk_size + i];
                double derivative;
                const double loss = sample_loss(y, s.target, settings, &derivative);
                dy[i] = float(derivative * scale);
                // These totals are shared by all threads, so a single writer keeps them free of
                // races and counts each position once.
                if (t == 0) {
                    loss_sum += loss;
                    output_bias_grad[s.output_bucket] += dy[i];
                }
            }
            backward_chunk(t, begin, n, dy.data());
        }
    });
    return loss_sum;
}

double Trainer::train_batch(const PackedPosition* data, const uint32_t* indices, int count,
                            float learning_rate) {
    // The loss returned was measured with the weights from before the step.
    const double loss = accumulate(data, indices, count);
    step(learning_rate);
    return loss;
}

double Trainer::mean_loss(const std::vector<PackedPosition>& positions) {
    if (positions.empty()) return 0.0;
    double total = 0;
    const int batch = 16384;
    std::vector<uint32_t> indices(batch);
    for (size_t begin = 0; begin < positions.size(); begin += batch) {
        const int count = int(std::min<size_t>(batch, positions.size() - begin));
        for (int i = 0; i < count; ++i) indices[i] = uint32_t(begin + i);
        samples.resize(count);
        pool.run([&](int t) {
            const int threads = settings.threads;
            for (int i = count * t / threads; i < count * (t + 1) / threads; ++i)
                samples[i] = make_sample(positions[indices[i]], settings);
            // Input order needs no finished samples, so the single barrier below covers both the
            // samples and the order.
            if (t == 0) order_samples(count, false);
            sync.arrive_and_wait();
            for (int begin2 = 0, chunk = 0; begin2 < count; begin2 += settings.chunk_size, ++chunk) {
                const int n = std::min(settings.chunk_size, count - begin2);
                forward_chunk(t, begin2, n, chunk & 1);
                sync.arrive_and_wait();
                // Thread 0 alone sums the losses while the others go on to the next chunk, whose
                // partials have the other parity.
                if (t != 0) continue;
                for (int i = 0; i < n; ++i) {
                    const Sample& s = samples[sample_order[begin2 + i]];
                    double y = output_bias_used[s.output_bucket];
                    for (int b = 0; b < BLOCKS; ++b)
                        y += partials[(size_t(chunk & 1) * BLOCKS + b) * settings.chunk_size + i];
                    total += sample_loss(y, s.target, settings, nullptr);
                }
            }
        });
    }
    return total / positions.size();
}

float Trainer::predict(const PackedPosition& p) {
    // Replaces the samples of any earlier batch with this one position.
    samples.assign(1, make_sample(p, settings));
    order_samples(1, false);
    float y = 0;
    pool.run([&](int t) {
        forward_chunk(t, 0, 1, 0);
        sync.arrive_and_wait();
        if (t != 0) return;
        double sum = output_bias_used[samples[0].output_bucket];
        // Position 0 of each block in parity 0, so the stride is a whole chunk although one
        // position was run.
        for (int b = 0; b < BLOCKS; ++b) sum += partials[size_t(b) * settings.chunk_size];
        y = float(sum);
    });
    return y;
}

}  // namespace trainer
