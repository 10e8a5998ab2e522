// The search's tuning constants, listed once: name, value, and the range a
// tuner may move it in. A release build makes each a constexpr int. The
// tuning build (cmake -DQUILLFEN_TUNE=ON) makes each a variable that the UCI
// spin option of the same name sets (uci/options.cpp, while no search runs;
// the search threads only read them), and rebuilds the tables computed from
// them (search/pruning.h) when one changes. tools/spsa tunes them through
// those options, with a step of a twentieth of the range (at least 1).
#pragma once

// X(NAME, value, min, max)
#define QUILLFEN_TUNABLES(X)                                                                               \
    /* search/pruning.h: margins in centipawns (per ply of depth where they scale) */                      \
    X(RFP_MARGIN, 112, 40, 240)                                                                            \
    X(RFP_IMPROVING_BONUS, 78, 0, 160)                                                                     \
    X(QUIET_FUTILITY_MARGIN, 138, 50, 280)                                                                 \
    X(RAZOR_MARGIN, 132, 40, 300)                                                                          \
    X(PROBCUT_MARGIN, 229, 100, 400)                                                                       \
    X(PROBCUT_IMPROVING_MARGIN, 50, 0, 150)                                                                \
    X(HISTORY_PRUNING_MARGIN, 547, 200, 1500)                                                              \
    /* the null-move reduction: NMP_BASE + depth / NMP_DEPTH_DIVISOR + (eval - beta) / NMP_EVAL_DIVISOR */ \
    X(NMP_BASE, 4, 1, 6)                                                                                   \
    X(NMP_DEPTH_DIVISOR, 4, 2, 8)                                                                          \
    X(NMP_EVAL_DIVISOR, 202, 80, 400)                                                                      \
    /* the late-move reduction table, base + ln d * ln m / divisor, both in hundredths */                  \
    X(LMR_BASE, 50, 0, 150)                                                                                \
    X(LMR_DIVISOR, 355, 200, 600)                                                                          \
    /* the late-move pruning limits: LMP_BASE + i * i (/ 2 when not improving) */                          \
    X(LMP_BASE, 6, 2, 10)                                                                                  \
    /* search/iterative_deepening.h: the first half-width of the root window */                            \
    X(ASPIRATION_DELTA, 39, 10, 100)                                                                       \
    /* search/history.h: bonus per ply of depth, and the gravity divisors, at which a table is             \
       halved (the capture table's stays below the 16-bit limit) */                                        \
    X(CAPTURE_HISTORY_BONUS, 100, 40, 200)                                                                 \
    X(QUIET_HISTORY_BONUS, 25, 15, 50)                                                                     \
    X(CAPTURE_HISTORY_DIVISOR, 32000, 16000, 32500)                                                        \
    X(QUIET_HISTORY_DIVISOR, 8000, 4000, 16000)                                                            \
    X(CONTINUATION_HISTORY_DIVISOR, 12000, 6000, 24000)

// How a tunable, a table computed from tunables and a function that reads
// them are declared: constexpr, or in the tuning build a variable and an
// inline function.
#ifdef QUILLFEN_TUNE
#define TUNABLE_CONSTEXPR inline
#else
#define TUNABLE_CONSTEXPR constexpr
#endif

#define QUILLFEN_DECLARE_TUNABLE(name, value, min, max) TUNABLE_CONSTEXPR int name = value;
QUILLFEN_TUNABLES(QUILLFEN_DECLARE_TUNABLE)
#undef QUILLFEN_DECLARE_TUNABLE

#ifdef QUILLFEN_TUNE

#include <cstdint>
#include <ostream>
#include <string>

struct Tunable {
    const char* name;
    int* value;
    int default_value, min, max;
};

#define QUILLFEN_TUNABLE_ROW(name, value, min, max) {#name, &name, value, min, max},
inline constexpr Tunable TUNABLES[] = {QUILLFEN_TUNABLES(QUILLFEN_TUNABLE_ROW)};
#undef QUILLFEN_TUNABLE_ROW

// One "option name NAME type spin default V min LO max HI" line per tunable,
// for the reply to "uci".
void write_tunable_options(std::ostream& out);

// "setoption" for a tunable: `name` in lower case. A value outside the
// tunable's range changes nothing; a new value rebuilds the tables computed
// from it. False when no tunable has that name.
bool set_tunable(const std::string& name, int64_t value);

#endif
