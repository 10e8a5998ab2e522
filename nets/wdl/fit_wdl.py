#!/usr/bin/env python3
"""Fits the engine's win/draw/loss model to self-play results.

Every training position of the given game files (read with `datafile dump`)
has the search score that datagen gave it and the game's result. From the
side to move's view, with s the score and m the material on the board
(pawn 1, knight and bishop 3, rook 5, queen 9, both sides, clamped to
MATERIAL_MIN..MATERIAL_MAX):

    P(win)  = logistic(( s - a(m)) / b(m))
    P(loss) = logistic((-s - a(m)) / b(m))
    P(draw) = 1 - P(win) - P(loss)

with a and b cubic polynomials of x = m / MATERIAL_REFERENCE. a(m) is the
score at which a win is as likely as not, b(m) how quickly the chance moves
with the score. The coefficients are fitted by maximum likelihood on all but
the last --holdout files; the held-out files (whole games) give the log-loss
of this model and of one whose a and b are constants (the score alone).

Standard library only. Prints progress on stderr, the fit and the C++
constants of search/wdl_model.h on stdout.

    python3 nets/wdl/fit_wdl.py --datafile build/datafile --holdout 5 \\
        /work/data/gen14/gen14-s100{01..50}.qfg
"""

import argparse
import hashlib
import math
import subprocess
import sys

MATERIAL_MIN = 17
MATERIAL_MAX = 78
MATERIAL_REFERENCE = 58
DEGREE = 3  # of a(m) and b(m)
PIECE_VALUES = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9}
# The fit bins scores (the held-out log-loss does not): SCORE_BIN centipawns
# per bin, scores beyond SCORE_CLAMP held there (such positions are decided).
SCORE_BIN = 4
SCORE_CLAMP = 2000


def material(fen_board):
    total = sum(PIECE_VALUES.get(c.lower(), 0) for c in fen_board)
    return min(max(total, MATERIAL_MIN), MATERIAL_MAX)


def read_positions(datafile, path):
    """(score, material, outcome) per training position, side to move's
    view: outcome 2 win, 1 draw, 0 loss."""
    out = subprocess.run([datafile, "dump", path], check=True, capture_output=True, text=True).stdout
    positions = []
    for line in out.splitlines():
        fen, score, result = (part.strip() for part in line.split("|"))
        fields = fen.split()
        score = int(score)
        outcome = {"1.0": 2, "0.5": 1, "0.0": 0}[result]
        if fields[1] == "b":
            score, outcome = -score, 2 - outcome
        positions.append((score, material(fields[0]), outcome))
    return positions


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def logistic(z):
    if z >= 0:
        return 1.0 / (1.0 + math.exp(-z))
    e = math.exp(z)
    return e / (1.0 + e)


def polynomial(coefficients, x):
    value = 0.0
    for c in reversed(coefficients):
        value = value * x + c
    return value


class Model:
    """a and b as polynomials of x with `terms` coefficients each (1: the
    score-alone model)."""

    def __init__(self, terms):
        self.terms = terms

    def split(self, params):
        return params[: self.terms], params[self.terms :]

    def probabilities(self, params, score, m):
        ca, cb = self.split(params)
        x = m / MATERIAL_REFERENCE
        a, b = polynomial(ca, x), polynomial(cb, x)
        win = logistic((score - a) / b)
        loss = logistic((-score - a) / b)
        return win, 1.0 - win - loss, loss


EPSILON = 1e-12


def loss_and_gradient(model, params, rows, total):
    """Mean negative log-likelihood over `rows` ((score, material, counts by
    outcome)) and its gradient."""
    ca, cb = model.split(params)
    terms = model.terms
    grad = [0.0] * (2 * terms)
    nll = 0.0
    for score, m, (n_loss, n_draw, n_win) in rows:
        x = m / MATERIAL_REFERENCE
        powers = [x**i for i in range(terms)]
        a, b = polynomial(ca, x), polynomial(cb, x)
        if b <= 1.0 or a <= 0.0:
            return float("inf"), None
        u, v = (score - a) / b, (-score - a) / b
        pw, pl = logistic(u), logistic(v)
        pd = max(1.0 - pw - pl, EPSILON)
        nll -= n_win * math.log(max(pw, EPSILON)) + n_loss * math.log(max(pl, EPSILON)) + n_draw * math.log(pd)
        # d(-log L) / du and / dv.
        gu = -n_win * (1.0 - pw) + n_draw * pw * (1.0 - pw) / pd
        gv = -n_loss * (1.0 - pl) + n_draw * pl * (1.0 - pl) / pd
        # u and v against a (both -1/b) and b (-u/b, -v/b).
        ga = -(gu + gv) / b
        gb = -(gu * u + gv * v) / b
        for i in range(terms):
            grad[i] += ga * powers[i]
            grad[terms + i] += gb * powers[i]
    return nll / total, [g / total for g in grad]


def minimise(function, start, iterations=300, tolerance=1e-10):
    """BFGS with a backtracking line search."""
    n = len(start)
    x = list(start)
    fx, gx = function(x)
    h = [[float(i == j) for j in range(n)] for i in range(n)]
    first = True
    for iteration in range(iterations):
        direction = [-sum(h[i][j] * gx[j] for j in range(n)) for i in range(n)]
        slope = sum(d * g for d, g in zip(direction, gx))
        if slope >= 0:  # not a descent direction: start again from the gradient
            h = [[float(i == j) for j in range(n)] for i in range(n)]
            direction = [-g for g in gx]
            slope = sum(d * g for d, g in zip(direction, gx))
        step = 1.0
        while True:
            candidate = [xi + step * di for xi, di in zip(x, direction)]
            fc, gc = function(candidate)
            if fc <= fx + 1e-4 * step * slope:
                break
            step *= 0.5
            if step < 1e-20:
                return x, fx
        s = [c - xi for c, xi in zip(candidate, x)]
        y = [a - b for a, b in zip(gc, gx)]
        sy = sum(a * b for a, b in zip(s, y))
        improvement = fx - fc
        x, fx, gx = candidate, fc, gc
        print(f"  iteration {iteration + 1}: loss {fx:.6f}", file=sys.stderr)
        if improvement < tolerance:
            break
        if sy <= 1e-18:
            continue
        if first:
            # Scales the identity to the curvature seen on the first step.
            scale = sy / sum(a * a for a in y)
            h = [[scale * float(i == j) for j in range(n)] for i in range(n)]
            first = False
        hy = [sum(h[i][j] * y[j] for j in range(n)) for i in range(n)]
        yhy = sum(a * b for a, b in zip(y, hy))
        rho = 1.0 / sy
        for i in range(n):
            for j in range(n):
                h[i][j] += (sy + yhy) * rho * rho * s[i] * s[j] - rho * (hy[i] * s[j] + s[i] * hy[j])
    return x, fx


def binned_rows(positions):
    bins = {}
    for score, m, outcome in positions:
        s = min(max(score, -SCORE_CLAMP), SCORE_CLAMP)
        key = (m, round(s / SCORE_BIN))
        entry = bins.setdefault(key, [0, [0, 0, 0]])
        entry[0] += s
        entry[1][outcome] += 1
    return [(total / sum(counts), m, counts) for (m, _), (total, counts) in bins.items()]


def log_loss(model, params, positions):
    total = 0.0
    for score, m, outcome in positions:
        p = model.probabilities(params, score, m)[2 - outcome]
        total -= math.log(max(p, EPSILON))
    return total / len(positions)


def fit(model, rows, count):
    # a: 150 cp, b: 100 cp everywhere to start with.
    start = [150.0] + [0.0] * (model.terms - 1) + [100.0] + [0.0] * (model.terms - 1)
    params, loss = minimise(lambda p: loss_and_gradient(model, p, rows, count), start)
    return params, loss


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--datafile", default="build/datafile", help="the datafile program")
    parser.add_argument("--holdout", type=int, default=5, help="the last N files are held out (whole games)")
    parser.add_argument("files", nargs="+", help="game files (*.qfg)")
    args = parser.parse_args()
    if not 0 < args.holdout < len(args.files):
        parser.error("--holdout must leave files on both sides")

    train, test = [], []
    for i, path in enumerate(args.files):
        held = i >= len(args.files) - args.holdout
        positions = read_positions(args.datafile, path)
        (test if held else train).extend(positions)
        print(f"{'held out' if held else 'training'} {path} {sha256(path)} {len(positions)} positions", file=sys.stderr)
    print(f"{len(train)} training positions, {len(test)} held out", file=sys.stderr)

    rows = binned_rows(train)
    print(f"{len(rows)} bins of score and material", file=sys.stderr)
    results = {}
    for name, terms in (("score alone", 1), ("score and material", DEGREE + 1)):
        print(f"fitting {name}", file=sys.stderr)
        model = Model(terms)
        params, train_loss = fit(model, rows, len(train))
        results[name] = (model, params, train_loss, log_loss(model, params, test))

    outcomes = [sum(1 for p in test if p[2] == k) for k in range(3)]
    base = -sum(n / len(test) * math.log(n / len(test)) for n in outcomes if n)
    print(f"held-out log-loss of the outcome frequencies alone: {base:.5f}")
    for name, (model, params, train_loss, test_loss) in results.items():
        ca, cb = model.split(params)
        print(f"{name}: training {train_loss:.5f}, held out {test_loss:.5f}; "
              f"a = {[round(c, 3) for c in ca]}, b = {[round(c, 3) for c in cb]}")
    model, params, _, _ = results["score and material"]
    ca, cb = model.split(params)
    for m in (MATERIAL_MIN, 30, 40, 50, MATERIAL_REFERENCE, 70, MATERIAL_MAX):
        x = m / MATERIAL_REFERENCE
        print(f"  material {m}: a {polynomial(ca, x):.1f}, b {polynomial(cb, x):.1f}")
    print("// C++ (search/wdl_model.h):")
    print("constexpr double WDL_A[] = {" + ", ".join(f"{c:.6f}" for c in ca) + "};")
    print("constexpr double WDL_B[] = {" + ", ".join(f"{c:.6f}" for c in cb) + "};")


if __name__ == "__main__":
    main()
