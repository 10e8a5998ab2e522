"""The pure parts of tools/spsa/spsa.py: the reading of a "uci" reply and of
fastchess's score, the gain sequences, the perturbation and the update, and
the resume from a run's log. No game is played."""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "spsa"))
import spsa  # noqa: E402

UCI_REPLY = """id name Quillfen
id author tarnwick

option name Hash type spin default 256 min 1 max 1024
option name Clear Hash type button
option name Threads type spin default 1 min 1 max 256
option name Move Overhead type spin default 10 min 0 max 5000
option name UCI_ShowWDL type check default false
option name MultiPV type spin default 1 min 1 max 256
option name UCI_Chess960 type check default false
option name RFP_MARGIN type spin default 120 min 40 max 240
option name NMP_BASE type spin default 3 min 1 max 6
option name PROBCUT_IMPROVING_MARGIN type spin default 50 min -10 max 150
uciok
""".splitlines()

SETTINGS = {"iterations": 100, "A": 10.0, "r_end": 0.002, "seed": 7}


def params():
    return spsa.parse_uci_options(UCI_REPLY)


class UciOptions(unittest.TestCase):
    def test_reads_the_upper_case_spin_options(self):
        self.assertEqual(params(), [
            {"name": "RFP_MARGIN", "value": 120.0, "min": 40, "max": 240, "c_end": 10.0},
            # a twentieth of the range is below 1: the step is 1
            {"name": "NMP_BASE", "value": 3.0, "min": 1, "max": 6, "c_end": 1.0},
            {"name": "PROBCUT_IMPROVING_MARGIN", "value": 50.0, "min": -10, "max": 150, "c_end": 8.0},
        ])

    def test_a_release_build_lists_none(self):
        self.assertEqual(spsa.parse_uci_options(UCI_REPLY[:10] + ["uciok"]), [])


class Gains(unittest.TestCase):
    def test_end_values_and_decay(self):
        c_1, r_1 = spsa.gains(1, 10.0, SETTINGS)
        c_n, r_n = spsa.gains(100, 10.0, SETTINGS)
        self.assertAlmostEqual(c_n, 10.0)  # c_N = c_end
        self.assertAlmostEqual(r_n, 0.002)  # r_N = r_end
        self.assertAlmostEqual(c_1, 10.0 * 100**0.101)
        # a_k = r_k c_k^2 decays as (A + k)^-0.602
        self.assertAlmostEqual(r_1 * c_1**2 / (r_n * c_n**2), (110 / 11)**0.602)
        previous = float("inf")
        for k in range(1, 101):
            c_k, _ = spsa.gains(k, 10.0, SETTINGS)
            self.assertLess(c_k, previous)
            previous = c_k


class Iteration(unittest.TestCase):
    def test_perturbation_is_theta_plus_and_minus_c_k_in_range(self):
        ps = params()
        ps[1]["value"] = 5.6  # NMP_BASE near its maximum 6
        signs, plus, minus = spsa.perturbations(ps, 1, SETTINGS)
        for p in ps:
            c_k, _ = spsa.gains(1, p["c_end"], SETTINGS)
            sign = signs[p["name"]]
            self.assertIn(sign, (-1, 1))
            self.assertEqual(plus[p["name"]], round(min(max(p["value"] + c_k * sign, p["min"]), p["max"])))
            self.assertEqual(minus[p["name"]], round(min(max(p["value"] - c_k * sign, p["min"]), p["max"])))
        self.assertIn(6, (plus["NMP_BASE"], minus["NMP_BASE"]))  # clamped at the maximum
        # The same seed and k draw the same signs: a resumed run repeats them.
        self.assertEqual(spsa.perturbations(params(), 1, SETTINGS)[0], signs)

    def test_update_moves_along_the_signs_by_the_score(self):
        cases = [  # wins, losses of the "+" engine
            (2, 0), (0, 2), (1, 1), (5, 1)]
        for wins, losses in cases:
            ps = params()
            signs = {"RFP_MARGIN": 1, "NMP_BASE": -1, "PROBCUT_IMPROVING_MARGIN": 1}
            spsa.update(ps, signs, 50, SETTINGS, wins, losses)
            for p, start in zip(ps, params()):
                c_k, r_k = spsa.gains(50, p["c_end"], SETTINGS)
                expected = start["value"] + r_k * c_k * (wins - losses) * signs[p["name"]]
                self.assertAlmostEqual(p["value"], expected, msg=(wins, losses, p["name"]))

    def test_update_stays_in_range(self):
        ps = params()
        spsa.update(ps, {"RFP_MARGIN": 1, "NMP_BASE": -1, "PROBCUT_IMPROVING_MARGIN": 1}, 1, SETTINGS,
                    100000, 0)
        self.assertEqual([p["value"] for p in ps], [240, 1, 150])


class FastchessOutput(unittest.TestCase):
    def test_last_score_line(self):
        output = "\n".join([
            "Started game 1 of 4 (plus vs minus)",
            "Score of plus vs minus: 1 - 0 - 0  [1.000] 1",
            "Score of plus vs minus: 2 - 1 - 1  [0.625] 4",
            "Elo difference: 88.7 +/- nan, LOS: 76.0 %, DrawRatio: 50.00 %",
            "Finished match"])
        self.assertEqual(spsa.parse_score(output), (2, 1, 1))
        self.assertIsNone(spsa.parse_score("Finished match\n"))


class Resume(unittest.TestCase):
    def test_continues_from_the_last_complete_line(self):
        ps = params()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "run.jsonl")
            with open(path, "w") as log:
                log.write(spsa.header_line(SETTINGS, ps) + "\n")
                for k, score in [(1, (2, 0, 0)), (2, (0, 1, 1)), (3, (1, 0, 1))]:
                    signs, _, _ = spsa.perturbations(ps, k, SETTINGS)
                    spsa.update(ps, signs, k, SETTINGS, score[0], score[1])
                    log.write(spsa.iteration_line(k, *score, ps) + "\n")
                log.write('{"iteration": 4, "wins": 1, "th')  # stopped while writing
            settings, resumed, last = spsa.read_log(path)
        self.assertEqual(settings, SETTINGS)
        self.assertEqual(last, 3)
        for p, q in zip(resumed, ps):
            self.assertEqual({k: v for k, v in p.items() if k != "value"},
                             {k: v for k, v in q.items() if k != "value"})
            self.assertAlmostEqual(p["value"], q["value"], places=4)

    def test_a_log_with_only_its_header_starts_at_the_first_iteration(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "run.jsonl")
            with open(path, "w") as log:
                log.write(spsa.header_line(SETTINGS, params()) + "\n")
            _, resumed, last = spsa.read_log(path)
        self.assertEqual(last, 0)
        self.assertEqual(resumed, params())


class Command(unittest.TestCase):
    def test_each_engine_gets_its_values(self):
        class Args:
            engine, book, fastchess = "/x/quillfen", "/b/book.pgn", "fastchess"
            tc, hash, pairs, concurrency = "2+0.02", 16, 3, 2
        command = spsa.fastchess_command(Args, {"RFP_MARGIN": 130}, {"RFP_MARGIN": 110}, 9)
        text = " ".join(command)
        self.assertIn("-engine cmd=/x/quillfen name=plus option.RFP_MARGIN=130 -engine", text)
        self.assertIn("-engine cmd=/x/quillfen name=minus option.RFP_MARGIN=110 -each", text)
        for part in ["tc=2+0.02", "file=/b/book.pgn format=pgn", "-srand 9", "-rounds 3 -repeat",
                     "-concurrency 2", "-output format=cutechess"]:
            self.assertIn(part, text)


if __name__ == "__main__":
    unittest.main()
