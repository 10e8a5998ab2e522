/*
 * Prints the board, the evaluation and move counts, and runs the benchmark, all on the single
 * engine state that the other commands use. The move count plays moves directly on that shared
 * position and takes each one back, so every make needs its matching unmake. The benchmark instead
 * replaces the state, and then restores the table size and starts a new game.
 */
#include "uci/diagnostics.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <sstream>

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/notation.h"
#include "core/perft.h"
#include "core/position.h"
#include "nnue/evaluate.h"
#include "search/bench.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "uci/options.h"
#include "uci/startup.h"

void print_board() {
    const Position& position = engine_state().position;
    std::string text = "   a b c d e f g h\n";
    for (int row = 0; row < 8; ++row) {
        text += char('8' - row);
        text += "  ";
        for (int file = 0; file < 8; ++file) {
            // Index 0 is a8 and the squares run along each rank towards h1, so e4, at row 4 and
            // file 4, is 4 * 8 + 4 = 36.
            text += PIECE_LETTERS[position.board[row * 8 + file]];
            text += ' ';
        }
        text += '\n';
    }
    std::cout << text << "FEN: " << position_to_fen(position) << '\n';
}

void print_eval() {
    // Always from white's point of view, so that the sign reads the same
    // whoever is to move.
    SearchState& state = engine_state();
    const Position& position = state.position;
    const int score = int16_t(evaluate(position, state.accumulators));
    // The evaluation is relative to the side to move, so it is negated for black: -35 with black
    // to move prints as 35.
    std::cout << "NNUE evaluation: " << (position.side_to_move == black ? -score : score) << " (white side)"
              << std::endl;
}

// Splits the count by root move. The first two plies are handled here and the rest goes to perft.
// From the usual starting position, depth 2 gives 20 replies to each of 20 moves, 400 in total.
void perft_divide(int depth) {
    if (depth < 1 || depth > MAX_PERFT_DEPTH) return;
    const auto start = std::chrono::steady_clock::now();

    Position& position = engine_state().position;
    MoveList root_moves;
    generate_legal(position, root_moves);
    uint64_t total = 0;
    for (Move move : root_moves) {
        BoardState root_state;
        make_move(position, move, root_state);
        // At depth 1 the root move is itself the one leaf.
        uint64_t count = 1;
        if (depth >= 2) {
            MoveList replies;
            generate_legal(position, replies);
            if (depth == 2) {
                // The number of legal replies is already the answer, so none of them has to be
                // played.
                count = uint64_t(replies.count());
            } else {
                count = 0;
                for (Move reply : replies) {
                    BoardState reply_state;
                    make_move(position, reply, reply_state);
                    // Two plies have been played by now, and depth is at least 3, so perft is
                    // asked for 1 or more.
                    count += perft(position, depth - 2);
                    unmake_move(position, reply);
                }
            }
        }
        // One flushed line per root move, so that a long count shows progress.
        std::cout << move_to_uci(position, move) << ": " << count << std::endl;
        unmake_move(position, move);
        total += count;
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The speed is formatted on its own stream: the fixed two-decimal format
    // must not stick to standard output.
    std::ostringstream speed;
    speed.setf(std::ios::fixed, std::ios::floatfield);
    speed.precision(2);
    speed << double(total) / seconds;
    // The milliseconds are cut off, not rounded: 1.2345 s prints as 1234ms.
    std::cout << "\nNodes searched: " << total << "\nTime taken: " << uint64_t(seconds * 1000)
              << "ms\nAverage: " << speed.str() << " nodes per second.\n"
              << std::endl;
}

void bench_command(const std::string& line) {
    int depth = BENCH_DEFAULT_DEPTH;
    std::istringstream words(line);
    std::string word;
    words >> word;  // "bench"
    if (words >> word) {
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), depth);
        // The whole word has to be a number, so "12x" is dropped because parsing stops before its
        // end. Words after the depth are not read.
        if (error != std::errc() || end != word.data() + word.size() || depth < 1 || depth > BENCH_MAX_DEPTH)
            return;
    }
    // The size is noted before the run so that the table can be put back to it afterwards.
    const uint32_t hash_mib = hash_size_mib;
    run_bench(engine_state(), depth);
    // The benchmark leaves its own table and positions behind: start afresh.
    tt_resize(hash_mib);
    handle_ucinewgame();
}
