// An engine binary as a subprocess: `trainer eval --engine` asks it for the
// "eval" of every position and prints its answers next to the trainer's own.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace trainer {

// The engine's answer to one position.
struct EngineAnswer {
    bool answered = false;  // false: the engine refused the FEN (its "d" shows another board)
    int white_eval = 0;  // "NNUE evaluation: N (white side)"
};

// Starts the program at `engine` directly (no shell, no arguments) with
// pipes on its standard input and output, and asks about each position in
// turn, waiting for the answer before the next question:
//
//   position startpos / position fen FEN / d / eval / isready
//
// The lines up to "readyok" are this position's answer. Its board ("FEN: "
// of "d") must be the board of the question, else the engine refused the
// text and kept the start position: each answer belongs to its question even
// when the engine refuses one. A FEN with a line break is not sent (it would
// be two commands) and counts as refused. Ends the engine with "quit".
// Returns false with `error` set when the engine cannot be started, ends
// before it has answered every question, or leaves a question without its
// "readyok" for `answer_limit` (it is then killed): an engine answers in
// milliseconds, so the default limit only ever ends an engine that hangs or
// speaks another protocol.
constexpr std::chrono::milliseconds ENGINE_ANSWER_LIMIT{60000};
bool engine_evaluations(const std::string& engine, const std::vector<std::string>& fens,
                        std::vector<EngineAnswer>& answers, std::string& error,
                        std::chrono::milliseconds answer_limit = ENGINE_ANSWER_LIMIT);

}  // namespace trainer
