// The win/draw/loss model of the search's scores, and the printed scale
// that it gives them. Fitted to self-play: with s the search's score and m
// the material on the board, both from the side to move's view,
//
//     P(win)  = logistic(( s - a(m)) / b(m))
//     P(loss) = logistic((-s - a(m)) / b(m))
//     P(draw) = 1 - P(win) - P(loss)
//
// a(m) is the score at which a win is as likely as not, b(m) how fast the
// chance moves with the score. The "info" lines print s * 100 / a(m) as
// "score cp": a printed 100 is a 50 % chance of winning at any material, and
// the printed scale stays the same from one network to the next when the
// model is refitted for each. The search, the table and datagen's labels
// keep the network's own scale; only what is printed (and what import-pgn
// reads back from a match runner's PGN) is on the model's.
//
// Header-only: the data tools, which link only the core, read PGN scores
// with it.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/position.h"
#include "core/types.h"
#include "search/score.h"

// Material as the model counts it: pawns 1, knights and bishops 3, rooks 5,
// queens 9, both sides, clamped to the range the fit saw in quantity.
constexpr int WDL_MATERIAL_MIN = 17;
constexpr int WDL_MATERIAL_MAX = 78;
// The polynomials of a and b are in x = m / WDL_MATERIAL_REFERENCE.
constexpr int WDL_MATERIAL_REFERENCE = 58;

// From nets/wdl/fit_wdl.py on generation 18's self-play (the network
// nets/gen18.bin.xz); nets/wdl/README.md has the command, the data and the
// fit's figures. Coefficients of x^0 to x^3.
constexpr double WDL_A[] = {692.872583, -1446.862579, 1322.836239, -415.206894};
constexpr double WDL_B[] = {-137.309111, 1191.253323, -1258.425742, 454.875696};

inline int wdl_material(const Position& pos) {
    constexpr int VALUES[] = {1, 3, 3, 5, 9};  // pawn to queen
    int total = 0;
    for (int type = pawn; type <= queen; ++type)
        total += VALUES[type] *
                 popcount(pos.pieces[make_piece(type, white)] | pos.pieces[make_piece(type, black)]);
    return std::clamp(total, WDL_MATERIAL_MIN, WDL_MATERIAL_MAX);
}

namespace wdl_detail {

inline double polynomial(const double (&coefficients)[4], int material) {
    const double x =
        double(std::clamp(material, WDL_MATERIAL_MIN, WDL_MATERIAL_MAX)) / WDL_MATERIAL_REFERENCE;
    return ((coefficients[3] * x + coefficients[2]) * x + coefficients[1]) * x + coefficients[0];
}

inline double logistic(double z) { return 1.0 / (1.0 + std::exp(-z)); }

}  // namespace wdl_detail

// The score at which the side to move wins half of its games.
inline double wdl_a(int material) { return wdl_detail::polynomial(WDL_A, material); }
// The spread of the win chance around wdl_a.
inline double wdl_b(int material) { return wdl_detail::polynomial(WDL_B, material); }

// Chances of the side to move in per mille, summing to 1000.
struct Wdl {
    int win = 0, draw = 0, loss = 0;
};

// The model's chances for a search score; a mate score is a certain win
// (1000 0 0) or loss (0 0 1000).
inline Wdl score_wdl(int score, int material) {
    if (is_mating_score(score)) return {1000, 0, 0};
    if (is_mated_score(score)) return {0, 0, 1000};
    const double a = wdl_a(material), b = wdl_b(material);
    const int win = int(std::lround(1000.0 * wdl_detail::logistic((score - a) / b)));
    // With a > 0 the two chances sum below one, and so do their rounded per
    // mille; the bound only guards the sum against a model refitted badly.
    const int loss = std::min(int(std::lround(1000.0 * wdl_detail::logistic((-score - a) / b))), 1000 - win);
    return {win, 1000 - win - loss, loss};
}

// The "score cp" figure of a search score that is no mate: score * 100 /
// a(m), rounded half away from zero (so a score and its negation print as
// negations).
inline int printed_centipawns(int score, int material) {
    return int(std::lround(double(score) * 100.0 / wdl_a(material)));
}

// The search score that prints as `centipawns` (printed_centipawns's
// inverse, to the nearest score): centipawns * a(m) / 100, held within
// +-infinite_score, so that a figure beyond every search score reads as a
// mate score (is_mate_score) rather than wrapping.
inline int internal_centipawns(int centipawns, int material) {
    const double score = std::round(double(centipawns) * wdl_a(material) / 100.0);
    return int(std::clamp(score, double(-infinite_score), double(infinite_score)));
}
