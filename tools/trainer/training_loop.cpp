/*
 * Runs a whole training session: picks the starting weights, loads the training and validation
 * positions, then goes through the epochs and writes logs, checkpoints and exported networks. The
 * network and optimiser state are created once and shared by the trainer, the checkpoints and the
 * exports, so each of these sees the weights as they stand at that moment. Data must be loaded
 * before the batch count and the rate schedule can be worked out. Within an epoch the order is
 * shuffle, batches, validation, log line, checkpoint, export, and a failed check on the losses
 * ends the run before the later steps write anything.
 */
#include "tools/trainer/training_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/arguments/arguments.h"
#include "tools/trainer/checkpoint.h"
#include "tools/trainer/dataset.h"
#include "tools/trainer/schedule.h"
#include "tools/trainer/trainer.h"
#include "tools/trainer/yardstick.h"

namespace trainer {

namespace {

// Rounds to whole seconds first, so that the three fields always agree: 3725.4 becomes 3725, which
// prints as 1h02m05s.
std::string format_seconds(double s) {
    char text[32];
    const int total = int(s + 0.5);
    std::snprintf(text, sizeof text, "%dh%02dm%02ds", total / 3600, total / 60 % 60, total % 60);
    return text;
}

}  // namespace

// Changes o.load when separate validation data is given, so the caller's options are not the same
// afterwards. Failures past the weight loading return 1; 0 means the final network was exported
// too.
int run_train(Options& o) {
    FloatNetwork net;
    OptimiserState opt;
    int first_epoch = 0;
    // A resume takes precedence over initial weights, and the seed sets the weights only when
    // neither is given.
    if (!o.resume.empty()) {
        // first_epoch receives the number of finished epochs, which is also the zero-based index
        // of the next one: a checkpoint saved after epoch 3 holds 3, and the loop goes on with
        // what is printed as epoch 4.
        if (!load_checkpoint(o.resume, net, &opt, &first_epoch))
            arguments::fail("--resume: " + o.resume + " is not a checkpoint");
        std::printf("resumed from %s after epoch %d\n", o.resume.c_str(), first_epoch);
    } else if (!o.init.empty()) {
        // Only the weights are taken here. The optimiser state stays new and first_epoch stays 0,
        // so this counts as a fresh run even when the file is a checkpoint.
        if (!load_checkpoint(o.init, net, nullptr, nullptr)) {
            auto block = make_parameter_block();
            if (!load_parameter_block(o.init, *block))
                arguments::fail("--init: " + o.init + " is neither a checkpoint nor a parameter block");
            import_network(*block, net);
        }
        // A factoriser-only run reads the shared rows alone: bucket rows
        // carried in from the start would vanish from what it trains and
        // come back at the export.
        if (o.train.factoriser_only && has_bucket_rows(net))
            arguments::fail("--init: " + o.init +
                            " has king-bucket rows of its own; train without --factoriser-only");
        std::printf("weights from %s\n", o.init.c_str());
    } else {
        net.initialise(o.seed);
    }

    Dataset held_out;
    if (!o.validation_data.empty()) {
        // Works on a copy, so that the limits cleared for the validation files do not carry over
        // to the training load. The fraction is 0 because the positions are taken from
        // held_out.train alone.
        LoadSettings load = o.load;
        load.validation_fraction = 0;
        load.max_positions = 0;
        if (!load_dataset(o.validation_data, load, held_out) || held_out.train.empty()) {
            std::fprintf(stderr, "error: no validation positions in --validation-data\n");
            return 1;
        }
        // The validation set comes from its own files, so none is split off the training data. The
        // settings log below therefore shows a validation fraction of 0.
        o.load.validation_fraction = 0;
        // The loader gets a pointer into held_out, which has to stay alive and keep its hashes
        // until the training data is loaded. Moving its positions out further down leaves the
        // hashes alone.
        o.load.excluded = &held_out.game_hashes;
    }
    Dataset data;
    if (!load_dataset(o.data, o.load, data) || data.train.empty()) {
        std::fprintf(stderr, "error: no training positions\n");
        return 1;
    }
    if (!o.validation_data.empty()) data.validation = std::move(held_out.train);
    // The yardstick loss of the exported block on the validation set, which
    // compares across runs whatever their target settings.
    auto block = make_parameter_block();
    // Exports the current weights into the one shared block before measuring, so each call
    // reflects the training done so far and not the block's earlier contents.
    auto yardstick = [&]() {
        export_network(net, *block);
        return yardstick_loss(*block, data.validation, o.threads);
    };
    // The logs grow run after run, so they are appended to in place; a
    // line that cannot be written ends the run like any other output.
    const auto log_written = [&](const std::ofstream& log, const char* name) {
        if (log) return true;
        std::fprintf(stderr, "error: cannot write %s/%s\n", o.out.c_str(), name);
        return false;
    };
    {
        std::ofstream log(o.out + "/settings.txt", std::ios::app);
        log << "data:";
        for (const std::string& d : o.data) log << ' ' << d;
        if (!o.validation_data.empty()) {
            log << "\nvalidation data:";
            for (const std::string& d : o.validation_data) log << ' ' << d;
        }
        // A non-zero lr_step selects the step description, zero the cosine one.
        log << "\ngames " << data.games << " train " << data.train.size() << " validation "
            << data.validation.size() << "\nepochs " << o.epochs << " batch " << o.batch << " lr " << o.lr
            << (o.lr_step ? " step " + std::to_string(o.lr_step) + " gamma " + std::to_string(o.lr_gamma)
                          : " cosine per batch to " + std::to_string(o.lr_final))
            << " warmup " << o.warmup << " result-weight " << o.train.result_weight << " scale "
            << o.train.score_scale << " loss-power " << o.train.loss_power << " factoriser-only "
            << o.train.factoriser_only << " seed " << o.seed << " validation " << o.load.validation_fraction
            << " max-score " << o.load.max_score << " dedup " << o.load.dedup
            << (o.resume.empty() ? "" : " resume " + o.resume) << (o.init.empty() ? "" : " init " + o.init)
            << "\n";
        // Closing flushes the buffered text, so a write that fails only at that point still shows
        // in the stream state tested next.
        log.close();
        if (!log_written(log, "settings.txt")) return 1;
    }

    Trainer trainer(net, opt, o.train);
    std::vector<uint32_t> order(data.train.size());
    // Rounds up so that a short last batch is counted: 1000 positions in batches of 300 give 4
    // batches.
    const int batches = int((order.size() + o.batch - 1) / o.batch);
    const RateSchedule schedule{o.lr, o.lr_final, o.lr_step, o.lr_gamma, o.epochs, batches, o.warmup};
    std::printf("%zu training positions, %d batches of %d per epoch, %d threads\n", data.train.size(),
                batches, o.batch, o.threads);
    // Gives a baseline before any training. A resumed run skips it.
    if (first_epoch == 0 && !data.validation.empty())
        std::printf("epoch 0: validation loss %.6f  yardstick %.6f\n", trainer.mean_loss(data.validation),
                    yardstick());
    const auto run_start = std::chrono::steady_clock::now();
    uint64_t positions_done = 0;
    for (int epoch = first_epoch; epoch < o.epochs; ++epoch) {
        // Starting again from the plain order makes the shuffle depend on the seed and the epoch
        // alone, so a resumed run visits the same data in the same order as an unbroken one.
        // Shuffling the previous order would lose that.
        for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
        shuffle_indices(order, o.seed * 1000003 + uint64_t(epoch));
        const auto epoch_start = std::chrono::steady_clock::now();
        auto last_report = epoch_start;
        bool progress_shown = false;  // a progress line waits for its line end
        double loss = 0;
        for (int b = 0; b < batches; ++b) {
            const size_t begin = size_t(b) * o.batch;
            // The last batch takes what is left: with 1000 positions and batches of 300, batch
            // index 3 begins at 900 and holds 100.
            const int count = int(std::min<size_t>(o.batch, order.size() - begin));
            const double batch_loss = trainer.train_batch(data.train.data(), order.data() + begin, count,
                                                          float(schedule.rate(epoch, b)));
            // Weights that overflowed (a rate far too high) give no network:
            // stop before anything of them is written.
            if (!std::isfinite(batch_loss)) {
                std::fprintf(stderr,
                             "%serror: the training loss is %s at epoch %d, batch %d: the weights diverged "
                             "(try a lower --lr); stopped, nothing of this epoch written\n",
                             progress_shown ? "\n" : "", std::isnan(batch_loss) ? "nan" : "infinite",
                             epoch + 1, b + 1);
                return 1;
            }
            // Batch losses are added up as sums over positions, which is why the averages below
            // divide by positions and not by batches.
            loss += batch_loss;
            positions_done += count;
            const auto now = std::chrono::steady_clock::now();
            // Reports are spaced more than two seconds apart, except that the last batch always
            // gets one, so the line ends on the complete epoch.
            if (now - last_report > std::chrono::seconds(2) || b + 1 == batches) {
                last_report = now;
                progress_shown = true;
                const double seconds = std::chrono::duration<double>(now - run_start).count();
                const double rate = positions_done / seconds;
                // The rate covers this process only, including time spent validating and saving
                // between epochs. With 10 epochs of 1000 positions, epoch index 7 and 400
                // positions done, 3 * 1000 - 400 = 2600 remain; at 100 positions/s that is 26
                // seconds.
                const double left = (double(o.epochs - epoch) * order.size() - (begin + count)) / rate;
                std::fprintf(stderr, "\repoch %d/%d  batch %d/%d  loss %.6f  %.0f positions/s  ETA %s   ",
                             epoch + 1, o.epochs, b + 1, batches, loss / (begin + count), rate,
                             format_seconds(left).c_str());
            }
        }
        std::fputc('\n', stderr);
        // Taken before validation, so the printed epoch speed measures training alone.
        const double epoch_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch_start).count();
        const double validation = trainer.mean_loss(data.validation);
        if (!std::isfinite(validation)) {
            std::fprintf(stderr,
                         "error: the validation loss is %s after epoch %d: the weights diverged; stopped, "
                         "nothing of this epoch written\n",
                         std::isnan(validation) ? "nan" : "infinite", epoch + 1);
            return 1;
        }
        // Without validation positions the log file gets 0 for the yardstick, while the console
        // line shows "-".
        const double fixed = data.validation.empty() ? 0.0 : yardstick();
        char validation_text[64] = "-";
        if (!data.validation.empty())
            std::snprintf(validation_text, sizeof validation_text, "%.6f  yardstick %.6f", validation, fixed);
        // The rate of the epoch's last batch.
        const double lr = schedule.rate(epoch, batches - 1);
        std::printf("epoch %d: lr %.7f  training loss %.6f  validation loss %s  (%.0f positions/s)\n",
                    epoch + 1, lr, loss / order.size(), validation_text, order.size() / epoch_seconds);
        // Makes the epoch line appear at once even when output goes to a file or pipe.
        std::fflush(stdout);
        {
            std::ofstream log(o.out + "/log.txt", std::ios::app);
            log << "epoch " << epoch + 1 << " lr " << lr << " train " << loss / order.size() << " validation "
                << validation << " yardstick " << fixed << "\n";
            log.close();
            if (!log_written(log, "log.txt")) return 1;
        }
        std::string error;
        // Stores epoch + 1, the count of finished epochs that a resume starts from. The checkpoint
        // name is the same each epoch, while the exported networks are numbered.
        if (!save_checkpoint(o.out + "/checkpoint.bin", net, opt, epoch + 1, &error)) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 1;
        }
        if (!export_to(net, o.out + "/net-epoch" + std::to_string(epoch + 1) + ".bin", false)) return 1;
    }
    // Also reached when the loop had nothing to do, as when resuming a run that already has all
    // its epochs; the loaded weights are then exported.
    return export_to(net, o.out + "/net.bin", true) ? 0 : 1;
}

}  // namespace trainer
