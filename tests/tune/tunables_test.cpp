// The tuning build's options: "setoption" sets the value the selective rules
// read and rebuilds the tables computed from it; "uci" lists every tunable;
// at the defaults the tuning build searches as the release build does.
#include "search/tunables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "search/pruning.h"
#include "tests/child_process.h"
#include "uci/options.h"

namespace {

// Every tunable back at its default, and the tables with them.
class TuneOptions : public testing::Test {
protected:
    void TearDown() override {
        for (const Tunable& t : TUNABLES)
            handle_setoption(std::string("setoption name ") + t.name + " value " +
                             std::to_string(t.default_value));
    }
};

TEST_F(TuneOptions, SetoptionTakesOnlyANumberInRange) {
    struct Row {
        const char* line;
        int expected;  // RFP_MARGIN afterwards, from 120
    };
    const Row rows[] = {
        {"setoption name RFP_MARGIN value 100", 100},
        {"setoption name rfp_margin value 100", 100},  // names in any case
        {"setoption name RFP_MARGIN value 40", 40},  // the range's ends
        {"setoption name RFP_MARGIN value 240", 240},
        {"setoption name RFP_MARGIN value 39", 120},  // outside: nothing changes
        {"setoption name RFP_MARGIN value 241", 120},
        {"setoption name RFP_MARGIN value -100", 120},
        {"setoption name RFP_MARGIN value abc", 120},
        {"setoption name RFP_MARGIN value", 120},
        {"setoption name RFP_MARGIN", 120},
        {"setoption name RFP_MARGINS value 100", 120},
    };
    for (const Row& r : rows) {
        handle_setoption("setoption name RFP_MARGIN value 120");
        handle_setoption(r.line);
        EXPECT_EQ(RFP_MARGIN, r.expected) << r.line;
    }
}

// A tunable's default, from the table the options are made of.
int default_of(const std::string& name) {
    for (const Tunable& t : TUNABLES)
        if (name == t.name) return t.default_value;
    ADD_FAILURE() << "no tunable " << name;
    return 0;
}

TEST_F(TuneOptions, TheRulesReadTheNewValues) {
    // One short of the edge at the default margin: no cutoff; a margin one
    // smaller cuts.
    const int rfp = default_of("RFP_MARGIN");
    const int eval = 100 + 3 * rfp - 1;
    EXPECT_EQ(reverse_futility(3, eval, 100, false), no_prune);
    handle_setoption("setoption name RFP_MARGIN value " + std::to_string(rfp - 1));
    EXPECT_EQ(reverse_futility(3, eval, 100, false), 100 + (3 * rfp - 1) / 3);

    EXPECT_EQ(null_move_reduction(9, 250, 0, false), default_of("NMP_BASE") +
                                                         9 / default_of("NMP_DEPTH_DIVISOR") +
                                                         std::min(250 / default_of("NMP_EVAL_DIVISOR"), 2));
    handle_setoption("setoption name NMP_BASE value 1");
    handle_setoption("setoption name NMP_DEPTH_DIVISOR value 3");
    handle_setoption("setoption name NMP_EVAL_DIVISOR value 100");
    EXPECT_EQ(null_move_reduction(9, 250, 0, false), 1 + 9 / 3 + 2);

    const int probcut = default_of("PROBCUT_MARGIN");
    EXPECT_EQ(probcut_beta(100, true), 100 + probcut - default_of("PROBCUT_IMPROVING_MARGIN"));
    handle_setoption("setoption name PROBCUT_IMPROVING_MARGIN value 0");
    EXPECT_EQ(probcut_beta(100, true), 100 + probcut);
    handle_setoption("setoption name PROBCUT_MARGIN value 300");
    EXPECT_EQ(probcut_beta(100, false), 400);
}

TEST_F(TuneOptions, LateMoveLimitsFollowTheirBase) {
    handle_setoption("setoption name LMP_BASE value 8");
    for (int depth = 1; depth <= 20; ++depth) {
        const int i = std::min(depth - 1, 15);
        EXPECT_EQ(late_move_limit(depth, false), 8 + i * i / 2) << depth;
        EXPECT_EQ(late_move_limit(depth, true), 8 + i * i) << depth;
    }
}

TEST_F(TuneOptions, ReductionTableIsRebuilt) {
    // Every cell against the formula: at 0.5 / 3.5 (the reference table the
    // release build's static_asserts pin), at 0.5 / 3.55 (the release build's
    // table) and after each of its options.
    struct Row {
        int base, divisor;  // hundredths
        int r_10_10, r_127_63;
    };
    const Row rows[] = {{50, 350, 2, 6},  {50, 355, 1, 6}, {50, 250, 2, 8},
                        {100, 250, 3, 9}, {0, 600, 0, 3},  {50, 350, 2, 6}};
    for (const Row& r : rows) {
        handle_setoption("setoption name LMR_BASE value " + std::to_string(r.base));
        handle_setoption("setoption name LMR_DIVISOR value " + std::to_string(r.divisor));
        EXPECT_EQ(LMR_TABLE[10][10], r.r_10_10) << r.base << " " << r.divisor;
        EXPECT_EQ(LMR_TABLE[127][63], r.r_127_63) << r.base << " " << r.divisor;
        for (int d = 1; d < LMR_MAX_DEPTH; ++d)
            for (int m = 1; m < LMR_MAX_MOVES; ++m) {
                const double v = r.base / 100.0 + std::log(d) * std::log(m) / (r.divisor / 100.0);
                ASSERT_EQ(LMR_TABLE[d][m], int(v)) << d << " " << m << " at " << r.base << " " << r.divisor;
            }
    }
    // The reduction itself reads the rebuilt table: R[10][10] + 1 + 3.
    handle_setoption("setoption name LMR_DIVISOR value 250");
    EXPECT_EQ(late_move_reduction(10, 10, true, false, false, false, false, 0), 2 + 1 + 3);
    handle_setoption("setoption name LMR_BASE value 100");
    EXPECT_EQ(late_move_reduction(10, 10, true, false, false, false, false, 0), 3 + 1 + 3);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The "uci" reply of an engine binary.
std::vector<std::string> uci_reply(const char* binary) {
    ChildProcess engine({binary});
    engine.send_line("uci");
    return engine.read_until("uciok");
}

TEST(TuneProtocol, UciListsEveryTunableAfterTheReleaseOptions) {
    std::vector<std::string> release = uci_reply(QUILLFEN_BINARY), tune = uci_reply(QUILLFEN_TUNE_BINARY);
    ASSERT_EQ(release.back(), "uciok");
    ASSERT_EQ(tune.size(), release.size() + std::size(TUNABLES));
    for (size_t i = 0; i + 1 < release.size(); ++i) EXPECT_EQ(tune[i], release[i]);
    std::set<std::string> names;
    for (size_t i = 0; i < std::size(TUNABLES); ++i) {
        const Tunable& t = TUNABLES[i];
        std::istringstream words(tune[release.size() - 1 + i]);
        std::string option, name_word, name, type, spin, default_word, min_word, max_word;
        int value = 0, min = 0, max = 0;
        words >> option >> name_word >> name >> type >> spin >> default_word >> value >> min_word >> min >>
            max_word >> max;
        EXPECT_EQ(option + name_word + type + spin + default_word + min_word + max_word,
                  "optionnametypespindefaultminmax")
            << tune[release.size() - 1 + i];
        EXPECT_EQ(name, t.name);
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(value, *t.value) << name;
        EXPECT_LT(min, max) << name;
        EXPECT_TRUE(min <= value && value <= max) << name;
    }
    EXPECT_EQ(tune.back(), "uciok");
}

// The total node count of "bench 8".
uint64_t bench_nodes(ChildProcess& engine) {
    engine.send_line("bench 8");
    const std::vector<std::string> lines = engine.read_until("Time: ", 120);
    std::string last;
    engine.read_line(last, 120);
    std::istringstream in(last);
    uint64_t nodes = 0;
    std::string word;
    in >> nodes >> word;
    EXPECT_EQ(word, "nodes") << last;
    return nodes;
}

TEST(TuneProtocol, DefaultsSearchAsTheReleaseBuildAndEveryTunableCounts) {
    // The release build's constants are the tuning build's defaults: the
    // same benchmark. Every tunable at one end of its range or the other
    // changes the search; back at the defaults (tables rebuilt) the search
    // is the release build's again.
    const std::vector<std::string> release = lines_of(run_program({QUILLFEN_BINARY, "bench 8"}, "", 600).out);
    ASSERT_FALSE(release.empty());
    uint64_t release_nodes = 0;
    std::istringstream(release.back()) >> release_nodes;
    ASSERT_GT(release_nodes, 0u);

    ChildProcess engine({QUILLFEN_TUNE_BINARY});
    EXPECT_EQ(bench_nodes(engine), release_nodes);
    auto nodes_with = [&](const Tunable& t, int value) {
        engine.send_line(std::string("setoption name ") + t.name + " value " + std::to_string(value));
        const uint64_t nodes = bench_nodes(engine);
        engine.send_line(std::string("setoption name ") + t.name + " value " +
                         std::to_string(t.default_value));
        return nodes;
    };
    for (const Tunable& t : TUNABLES) {
        // One end may leave a shallow search alone (no history falls below
        // the widest history-pruning margin); both may not.
        const bool counts = nodes_with(t, t.min) != release_nodes || nodes_with(t, t.max) != release_nodes;
        EXPECT_TRUE(counts) << t.name << ": the release build's search at " << t.min << " and at " << t.max;
    }
    EXPECT_EQ(bench_nodes(engine), release_nodes);
}

}  // namespace
