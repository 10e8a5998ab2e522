// The training step: forward and backward passes over batches of positions
// (here) and the Adam update (optimiser.cpp), spread over threads by hidden
// neuron (thread_pool.h).
//
// Each thread owns a fixed slice of the 1024 hidden neurons (in blocks of
// 128) for the whole run: it computes that slice of every accumulator, and
// accumulates and applies that slice of every gradient, so no two threads
// ever write the same memory and no gradient has to be reduced. The only
// exchange is the output sum of each position, whose per-block partial sums
// the threads publish once per chunk of positions. Sums are always formed
// block by block in the same order, so results do not depend on the number
// of threads.
//
// The first layer is sparse: a position switches on at most 32 rows per
// perspective, and only those rows are read and get gradient. During a
// batch the rows read are the effective rows (bucket row + factoriser row),
// rebuilt after every step, so the factoriser costs nothing per position.
//
// Quantisation-aware: the passes read copies of the weights rounded to the
// values the export will produce (multiples of 1/QA, 1/QB, 1/(QA*QB)), and
// the gradient goes unchanged to the float weights behind them. The network
// trained is then exactly the one the engine runs, up to its truncating
// divisions.
#pragma once

#include <barrier>
#include <cstdint>
#include <vector>

#include "tools/trainer/float_network.h"
#include "tools/trainer/optimiser.h"
#include "tools/trainer/thread_pool.h"

namespace trainer {

struct TrainSettings {
    int threads = 2;  // 1, 2, 4 or 8
    int chunk_size = 256;  // positions between two exchanges of output sums
    bool factoriser_only = false;  // train the 768 shared rows only (bucket rows stay zero)
    float result_weight = 0.3f;  // target = (1 - w) * sigmoid(score / scale) + w * result
    float score_scale = 400.0f;  // centipawns per unit of the sigmoid's argument
    float loss_power = 2.0f;  // loss = |sigmoid(output) - target| ^ power
    float beta1 = 0.9f, beta2 = 0.999f, epsilon = 1e-8f;
    bool quantise = true;  // passes see the exported (rounded) weights
};

// One position ready for the passes: its active rows and its target.
struct Sample {
    uint16_t rows[2][MAX_ACTIVE];  // side to move, other side
    uint8_t count;
    uint8_t output_bucket;
    float target;
};

Sample make_sample(const PackedPosition& p, const TrainSettings& s);
// Loss of one prediction (network output y) against its target; with a
// non-null `derivative` also d(loss)/dy.
double sample_loss(double y, float target, const TrainSettings& s, double* derivative);

class Trainer {
public:
    Trainer(FloatNetwork& net, OptimiserState& optimiser, const TrainSettings& settings);

    // Forward and backward over `count` positions (data[indices[i]]); adds
    // the gradient of the mean loss to the gradient buffers and returns the
    // summed loss. Requires count >= 1.
    double accumulate(const PackedPosition* data, const uint32_t* indices, int count);
    // One Adam step with the accumulated gradients, which are then cleared
    // (optimiser.cpp).
    void step(float learning_rate);
    // Both, as one batch.
    double train_batch(const PackedPosition* data, const uint32_t* indices, int count, float learning_rate);

    // Mean loss over positions, forward only.
    double mean_loss(const std::vector<PackedPosition>& positions);
    // The network output y of one position through the training path.
    float predict(const PackedPosition& p);

    // Call after changing the network's weights from outside.
    void refresh_used_weights();

    // Gradient buffers (for tests): first-layer rows as used by the passes
    // (factoriser rows in factoriser-only mode, bucket rows otherwise),
    // biases, output weights and output biases.
    const FloatBuffer& row_gradients() const { return row_grad; }
    const FloatBuffer& bias_gradients() const { return bias_grad; }
    const FloatBuffer& output_gradients() const { return output_grad; }
    const FloatBuffer& output_bias_gradients() const { return output_bias_grad; }

private:
    void forward_chunk(int thread, int begin, int count, int parity);
    void backward_chunk(int thread, int begin, int count, const float* dy);
    void step_slice(int thread, float learning_rate);
    void refresh_slice(int thread, bool rows);
    void refresh_row(int row, int j0, int n);
    void order_samples(int count, bool by_buckets);
    int slice_begin(int thread) const { return thread * (H / settings.threads); }
    int slice_size() const { return H / settings.threads; }

    FloatNetwork& net;
    OptimiserState& opt;
    TrainSettings settings;
    ThreadPool pool;
    std::barrier<> sync;

    // The weights the passes read, rebuilt from the network after every
    // step: first-layer rows (bucket + factoriser, or the factoriser alone),
    // biases, output weights and output biases; rounded when quantising.
    FloatBuffer effective, biases_used, output_used, output_bias_used;
    FloatBuffer row_grad, bias_grad, output_grad, output_bias_grad;

    std::vector<Sample> samples;
    std::vector<int> sample_order;  // the order in which the passes take the samples
    // Rows that got gradient since the last step; only these are stepped.
    std::vector<uint8_t> touched;
    // Per-thread activations of the current chunk: [thread][position][side][slice].
    std::vector<FloatBuffer> activations;
    // Output-sum partials per 128-neuron block: [parity][block][position].
    std::vector<float> partials;
    double loss_sum = 0;
};

}  // namespace trainer
