#!/usr/bin/env python3
"""SPSA tuning of the tuning build's search constants, over fastchess.

Reads the tunables from the reply to "uci" of a tuning build
(cmake -DQUILLFEN_TUNE=ON): every spin option whose name is in upper case.
Each iteration k perturbs every parameter by +c_k or -c_k (random signs
delta), plays game pairs between the engine at theta + c_k delta and the
engine at theta - c_k delta from an opening book (each opening twice, colours
swapped), and moves theta by

    theta += r_k * c_k * (wins - losses) * delta,    r_k = a_k / c_k^2,

wins and losses those of the "+" engine, with the gain sequences

    c_k = c / k^0.101,   a_k = a / (A + k)^0.602,

c and a chosen so that at the last iteration N, c_N is the parameter's step
c_end (a twentieth of its range, at least 1) and r_N = r_end, the learning
rate at the end. A run writes JSON lines: a first line with the run's
settings and parameters, then theta after every iteration, from which
--resume continues a stopped run.

Example:
  tools/spsa/spsa.py --engine build-tune/quillfen --iterations 2000 \\
      --pairs 8 --concurrency 8 --tc 8+0.08 --out spsa-run.jsonl
"""

import argparse
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time

ALPHA = 0.602  # the decay of a_k
GAMMA = 0.101  # the decay of c_k
MIN_STEP = 1.0  # the engine takes integers: a smaller step perturbs nothing

SPIN_LINE = re.compile(r"^option name (\S+) type spin default (-?\d+) min (-?\d+) max (-?\d+)$")
TUNABLE_NAME = re.compile(r"^[A-Z][A-Z0-9_]*$")
SCORE_LINE = re.compile(r"^Score of plus vs minus: (\d+) - (\d+) - (\d+)")


# ---- Parameters and gains


def parse_uci_options(lines):
    """The tunables of a "uci" reply: its spin options with upper-case names
    (the engine's other options, Hash, Threads, MultiPV and so on, are not in
    upper case). Each is a dict: name, value (the default), min, max, c_end."""
    params = []
    for line in lines:
        match = SPIN_LINE.match(line.strip())
        if not match or not TUNABLE_NAME.match(match.group(1)):
            continue
        default, low, high = (int(match.group(i)) for i in (2, 3, 4))
        params.append({"name": match.group(1), "value": float(default), "min": low, "max": high,
                       "c_end": max(MIN_STEP, (high - low) / 20)})
    return params


def engine_params(engine):
    """The tunables of the engine binary at `engine`."""
    process = subprocess.run([engine], input="uci\nquit\n", capture_output=True, text=True, timeout=60)
    params = parse_uci_options(process.stdout.splitlines())
    if not params:
        sys.exit(f"spsa: {engine} lists no tunable option: is it a tuning build (-DQUILLFEN_TUNE=ON)?")
    return params


def gains(k, c_end, settings):
    """(c_k, r_k) of iteration k (from 1) for a parameter of step c_end."""
    n, big_a, r_end = settings["iterations"], settings["A"], settings["r_end"]
    c = c_end * n**GAMMA
    a = r_end * c_end**2 * (big_a + n)**ALPHA
    c_k = c / k**GAMMA
    a_k = a / (big_a + k)**ALPHA
    return c_k, a_k / c_k**2


def clamp(value, param):
    return min(max(value, param["min"]), param["max"])


def perturbations(params, k, settings):
    """The signs delta of iteration k, and the engine values of theta + c_k
    delta and theta - c_k delta (rounded, within range). The signs depend only
    on the run's seed and k: a resumed run draws the same ones."""
    rng = random.Random(f"{settings['seed']}:{k}")
    signs, plus, minus = {}, {}, {}
    for p in params:
        c_k, _ = gains(k, p["c_end"], settings)
        signs[p["name"]] = rng.choice((-1, 1))
        plus[p["name"]] = round(clamp(p["value"] + c_k * signs[p["name"]], p))
        minus[p["name"]] = round(clamp(p["value"] - c_k * signs[p["name"]], p))
    return signs, plus, minus


def update(params, signs, k, settings, wins, losses):
    """theta after iteration k, in which the "+" engine won `wins` games and
    lost `losses`: each parameter moves by r_k c_k (wins - losses) along its
    sign, within its range."""
    for p in params:
        c_k, r_k = gains(k, p["c_end"], settings)
        p["value"] = clamp(p["value"] + r_k * c_k * (wins - losses) * signs[p["name"]], p)


# ---- The log


def header_line(settings, params):
    return json.dumps({"settings": settings, "params": params})


def iteration_line(k, wins, losses, draws, params):
    return json.dumps({"iteration": k, "wins": wins, "losses": losses, "draws": draws,
                       "theta": {p["name"]: round(p["value"], 4) for p in params}})


def read_log(path):
    """(settings, params, last iteration) of a run's log, params at the theta
    of its last complete line (a run stopped while writing may leave half a
    line: it is skipped)."""
    with open(path) as log:
        lines = log.read().splitlines()
    if not lines:
        raise ValueError(f"{path} is empty")
    header = json.loads(lines[0])
    settings, params, last = header["settings"], header["params"], 0
    for line in lines[1:]:
        try:
            record = json.loads(line)
        except json.JSONDecodeError:
            continue
        last = record["iteration"]
        for p in params:
            p["value"] = float(record["theta"][p["name"]])
    return settings, params, last


# ---- Games


def fastchess_command(args, plus, minus, seed):
    """The fastchess command line of one iteration: `args.pairs` pairs of
    games between the "+" and the "-" engine."""
    def engine(name, values):
        return ["-engine", f"cmd={os.path.abspath(args.engine)}", f"name={name}"] + \
               [f"option.{n}={v}" for n, v in values.items()]
    book_format = "pgn" if args.book.endswith(".pgn") else "epd"
    return ([args.fastchess] + engine("plus", plus) + engine("minus", minus) +
            ["-each", "proto=uci", f"tc={args.tc}", f"option.Hash={args.hash}", "option.Threads=1",
             "-openings", f"file={os.path.abspath(args.book)}", f"format={book_format}", "order=random",
             "-srand", str(seed), "-rounds", str(args.pairs), "-repeat",
             "-concurrency", str(args.concurrency), "-output", "format=cutechess",
             "-draw", "movenumber=40", "movecount=8", "score=10",
             "-resign", "movecount=3", "score=600", "twosided=true"])


def parse_score(output):
    """(wins, losses, draws) of the "+" engine from fastchess's last score
    line, or None when it wrote none."""
    score = None
    for line in output.splitlines():
        match = SCORE_LINE.match(line.strip())
        if match:
            score = tuple(int(match.group(i)) for i in (1, 2, 3))
    return score


def play(args, plus, minus, seed):
    # fastchess writes its state (config.json) to its working folder.
    with tempfile.TemporaryDirectory(prefix="spsa-") as folder:
        process = subprocess.run(fastchess_command(args, plus, minus, seed), cwd=folder,
                                 capture_output=True, text=True)
    score = parse_score(process.stdout)
    if process.returncode != 0 or score is None or sum(score) != 2 * args.pairs:
        sys.exit(f"spsa: fastchess failed (status {process.returncode}):\n{process.stdout[-2000:]}"
                 f"{process.stderr[-2000:]}")
    return score


# ---- The run


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True, help="the tuning build's engine binary")
    parser.add_argument("--book", default=os.path.join(os.path.dirname(__file__), "..", "datagen",
                                                       "balanced_openings.epd"),
                        help="opening book, EPD or PGN (default: tools/datagen/balanced_openings.epd)")
    parser.add_argument("--tc", default="8+0.08", help="time control, seconds+increment (default 8+0.08)")
    parser.add_argument("--concurrency", type=int, default=1, help="games at once (default 1)")
    parser.add_argument("--pairs", type=int, default=1, help="game pairs per iteration (default 1)")
    parser.add_argument("--iterations", type=int, default=1000, help="iterations of the run (default 1000)")
    parser.add_argument("--r-end", type=float, default=0.002, help="learning rate at the end (default 0.002)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the signs and openings (default 1)")
    parser.add_argument("--params", help="comma-separated tunables to tune (default: all)")
    parser.add_argument("--hash", type=int, default=16, help="Hash of each engine, MiB (default 16)")
    parser.add_argument("--fastchess", default="/work/bin/fastchess", help="the fastchess binary")
    parser.add_argument("--out", required=True, help="the run's log (JSON lines)")
    parser.add_argument("--resume", action="store_true",
                        help="continue the run of --out from its last line (its settings hold)")
    args = parser.parse_args()

    if args.resume:
        settings, params, done = read_log(args.out)
        print(f"spsa: resuming {args.out} after iteration {done} of {settings['iterations']}")
    else:
        if os.path.exists(args.out) and os.path.getsize(args.out) > 0:
            sys.exit(f"spsa: {args.out} exists: --resume continues it, or name another --out")
        params = engine_params(args.engine)
        if args.params:
            wanted = args.params.split(",")
            unknown = set(wanted) - {p["name"] for p in params}
            if unknown:
                sys.exit(f"spsa: no tunable {', '.join(sorted(unknown))}")
            params = [p for p in params if p["name"] in wanted]
        settings = {"iterations": args.iterations, "A": args.iterations / 10, "r_end": args.r_end,
                    "seed": args.seed}
        with open(args.out, "w") as log:
            log.write(header_line(settings, params) + "\n")
        done = 0
        print(f"spsa: {len(params)} parameters, {settings['iterations']} iterations of {args.pairs} "
              f"pairs at {args.tc}, log {args.out}")

    start, games, totals = time.monotonic(), 0, [0, 0, 0]
    for k in range(done + 1, settings["iterations"] + 1):
        signs, plus, minus = perturbations(params, k, settings)
        wins, losses, draws = play(args, plus, minus, settings["seed"] * 1000003 + k)
        update(params, signs, k, settings, wins, losses)
        with open(args.out, "a") as log:
            log.write(iteration_line(k, wins, losses, draws, params) + "\n")
        games += wins + losses + draws
        totals = [totals[0] + wins, totals[1] + losses, totals[2] + draws]
        rate = games / (time.monotonic() - start)
        print(f"iteration {k}/{settings['iterations']}: +{wins} -{losses} ={draws}, "
              f"{games} games this session ({totals[0]}-{totals[1]}-{totals[2]}), {rate:.2f} games/s",
              flush=True)
    print("theta:")
    for p in params:
        print(f"  {p['name']} {round(p['value'])}  ({p['value']:.2f})")


if __name__ == "__main__":
    main()
