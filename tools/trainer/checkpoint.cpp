/*
 * Stores training state as a raw binary file and turns networks into the engine's block form.
 * Saving and loading walk the arrays through one shared visitor, so both sides keep the same
 * order. The file holds an 8-byte magic, a 4-byte epoch and an 8-byte step count, then the arrays,
 * each behind its own 64-bit element count. Values are written as they lie in memory, without
 * conversion of byte order.
 */
#include "tools/trainer/checkpoint.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/output/output_file.h"

namespace trainer {

namespace {

// Version 2 adds the first-layer rows' step counts after the moments;
// version 1 files still load, their rows counted as stepped every batch.
constexpr char CHECKPOINT_MAGIC[8] = {'Q', 'F', 'C', 'K', 'P', 'T', '0', '2'};
constexpr char CHECKPOINT_MAGIC_V1[8] = {'Q', 'F', 'C', 'K', 'P', 'T', '0', '1'};

// An array of 3 floats takes 8 + 12 = 20 bytes in the file.
bool write_array(output::OutputFile& f, const FloatBuffer& a) {
    const uint64_t n = a.size();
    return f.write(&n, sizeof n) && f.write(a.data(), sizeof(float) * n);
}

// The stored count must equal the size `a` already has: the buffer is never resized from the file,
// so a network of another shape is refused before its values are read.
bool read_array(std::FILE* f, FloatBuffer& a) {
    uint64_t n = 0;
    return std::fread(&n, sizeof n, 1, f) == 1 && n == a.size() &&
           std::fread(a.data(), sizeof(float), n, f) == n;
}

bool write_counts(output::OutputFile& f, const std::vector<uint32_t>& a) {
    const uint64_t n = a.size();
    return f.write(&n, sizeof n) && f.write(a.data(), sizeof(uint32_t) * n);
}

bool read_counts(std::FILE* f, std::vector<uint32_t>& a) {
    uint64_t n = 0;
    return std::fread(&n, sizeof n, 1, f) == 1 && n == a.size() &&
           std::fread(a.data(), sizeof(uint32_t), n, f) == n;
}

// The order of these visits is the file layout, so changing it makes existing checkpoints
// unreadable or mixes up arrays of equal size. The first visit that returns false ends the walk.
template <typename Visit> bool for_each_array(FloatNetwork& net, OptimiserState* opt, Visit visit) {
    bool ok = visit(net.bucket_weights) && visit(net.factor_weights) && visit(net.feature_biases) &&
              visit(net.output_weights) && visit(net.output_biases);
    if (ok && opt)
        ok = visit(opt->bucket_m) && visit(opt->bucket_v) && visit(opt->factor_m) && visit(opt->factor_v) &&
             visit(opt->bias_m) && visit(opt->bias_v) && visit(opt->output_m) && visit(opt->output_v) &&
             visit(opt->output_bias_m) && visit(opt->output_bias_v);
    return ok;
}

}  // namespace

bool save_checkpoint(const std::string& path, const FloatNetwork& net, const OptimiserState& opt, int epoch,
                     std::string* error) {
    output::OutputFile f;
    const int32_t e = epoch;
    const uint64_t steps = opt.steps;
    bool ok = f.open(path) && f.write(CHECKPOINT_MAGIC, 8) && f.write(&e, sizeof e) &&
              f.write(&steps, sizeof steps);
    // The casts only let the shared visitor take const objects; write_array does not modify the
    // buffers.
    ok = ok && for_each_array(const_cast<FloatNetwork&>(net), const_cast<OptimiserState*>(&opt),
                              [&f](FloatBuffer& a) { return write_array(f, a); });
    // commit() comes last in the chain: after any earlier failure it is skipped, and the
    // destructor of `f` drops the temporary file.
    ok = ok && write_counts(f, opt.factor_steps) && write_counts(f, opt.bucket_steps) && f.commit();
    if (!ok && error) *error = f.error();
    return ok;
}

// The arrays are filled in place, so a file that fails partway leaves `net` and `opt` partly
// overwritten. `opt->steps` and `*epoch` change only on success.
bool load_checkpoint(const std::string& path, FloatNetwork& net, OptimiserState* opt, int* epoch) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char magic[8];
    int32_t e = 0;
    uint64_t steps = 0;
    bool ok = std::fread(magic, 8, 1, f) == 1;
    const bool v1 = ok && std::memcmp(magic, CHECKPOINT_MAGIC_V1, 8) == 0;
    ok = ok && (v1 || std::memcmp(magic, CHECKPOINT_MAGIC, 8) == 0) && std::fread(&e, sizeof e, 1, f) == 1 &&
         std::fread(&steps, sizeof steps, 1, f) == 1;
    // With a null `opt` reading stops after the five network arrays, and what follows them is not
    // checked.
    ok = ok && for_each_array(net, opt, [f](FloatBuffer& a) { return read_array(f, a); });
    if (ok && opt) {
        if (v1) {
            // With 5000 steps in the header, each row's count becomes 5000.
            std::fill(opt->factor_steps.begin(), opt->factor_steps.end(), uint32_t(steps));
            std::fill(opt->bucket_steps.begin(), opt->bucket_steps.end(), uint32_t(steps));
        } else {
            ok = read_counts(f, opt->factor_steps) && read_counts(f, opt->bucket_steps);
        }
    }
    std::fclose(f);
    if (ok && opt) opt->steps = steps;
    if (ok && epoch) *epoch = e;
    return ok;
}

bool export_to(const FloatNetwork& net, const std::string& path, bool verbose) {
    auto block = make_parameter_block();
    ExportReport report;
    export_network(net, *block, &report);
    if (verbose || report.clipped_feature_weights || report.clipped_biases || report.clipped_output_weights ||
        report.clipped_output_biases)
        std::printf("export %s: clipped %" PRIu64 " feature weights, %" PRIu64 " biases, %" PRIu64
                    " output weights, %" PRIu64 " output biases; worst lane %d of 32767\n",
                    path.c_str(), report.clipped_feature_weights, report.clipped_biases,
                    report.clipped_output_weights, report.clipped_output_biases, report.worst_lane);
    std::string error;
    if (!save_parameter_block(*block, path, &error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return false;
    }
    return true;
}

// A network file given as a checkpoint or as a parameter block, as the
// engine's block; `net` receives the float weights of a checkpoint.
bool load_block(const std::string& path, NetworkParameters& block, FloatNetwork* net, bool* is_checkpoint) {
    FloatNetwork local;
    FloatNetwork& target = net ? *net : local;
    // The file is tried as a checkpoint first; one with a different magic fails before `target` is
    // touched, then goes to the block loader.
    const bool checkpoint = load_checkpoint(path, target, nullptr, nullptr);
    if (is_checkpoint) *is_checkpoint = checkpoint;
    if (checkpoint) {
        export_network(target, block);
        return true;
    }
    return load_parameter_block(path, block);
}

}  // namespace trainer
