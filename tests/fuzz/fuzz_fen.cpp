// Fuzz target: the FEN parser (for standard and for Fischer random chess),
// and on every position it accepts what the engine does with a position: move generation, the stored-move
// test, perft to depth 2, making and taking back every move, incremental and rebuilt evaluation, and the FEN
// written back by "d".
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/perft.h"
#include "core/position.h"
#include "core/startup.h"
#include "nnue/accumulator.h"
#include "nnue/evaluate.h"
#include "tests/core/stored_move_oracle.h"
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initialise_core();
    return 0;
}

namespace {

// The position the target works on.
Position position;
GameHistory game_history;
AccumulatorStack accumulators;

// A stored move (hash move) can be any move of any other position. For every
// own piece, every target square and every flag that is not screened by
// comparing with generation, the stored-move test must agree with the
// generator.
void check_stored_move_screen() {
    const StoredMoveOracle oracle(position);
    const Color us = position.side_to_move;
    for (Bitboard own = position.occupancy[us]; own; own &= own - 1) {
        const Square from = lowest_square(own);
        for (Square to = 0; to < 64; ++to) {
            if (to == from) continue;
            for (int flag : {int(quiet), int(double_push), int(capture), 6, 7}) {
                const Move m = build_move(from, to, flag);
                FUZZ_CHECK(is_pseudo_legal(position, m) == oracle.accepts(m),
                           "the stored-move test disagrees with generation");
            }
        }
    }
}

// Every check of one FEN text, set for standard or for Fischer random chess.
void check_fen(const uint8_t* data, size_t size, bool chess960) {
    // A known position first, so that a rejection can be seen to change nothing.
    set_from_fen(position, game_history, "startpos");
    const PositionSnapshot before = PositionSnapshot::take(position, game_history);
    if (set_from_fen(position, game_history, std::string(reinterpret_cast<const char*>(data), size),
                     chess960) != 0) {
        FUZZ_CHECK(before.same_as_now(position, game_history), "a rejected FEN changed the position");
        return;
    }
    FUZZ_CHECK(game_history.size() == 1 && position.state == &game_history.back(),
               "an accepted FEN did not restart the game history");
    check_position_consistent(position);

    // What "d" prints reads back as the same position.
    const uint64_t key = position.state->key;
    const uint16_t clock = position.state->halfmove_clock;
    const std::string fen = position_to_fen(position);
    FUZZ_CHECK(set_from_fen(position, game_history, fen, chess960) == 0, "the engine's own FEN is rejected");
    FUZZ_CHECK(position.state->key == key && position.state->halfmove_clock == clock,
               "the engine's own FEN reads back as another position");
    FUZZ_CHECK(position_to_fen(position) == fen, "the engine's own FEN is written back otherwise");

    MoveList moves;
    generate_legal(position, moves);
    // perft's last ply counts the moves without writing them.
    FUZZ_CHECK(perft(position, 1) == uint64_t(moves.count()),
               "the legal-move count disagrees with generate_legal");
    reset_accumulators(accumulators, position);
    volatile int32_t eval = evaluate(position, accumulators);
    (void)eval;

    const PositionSnapshot root = PositionSnapshot::take(position, game_history);
    uint64_t paths = 0;
    for (Move move : moves) {
        FUZZ_CHECK(is_pseudo_legal(position, move) && is_legal(position, move),
                   "a generated move fails the screens");
        BoardState fresh;
        make_move(position, move, fresh);
        check_position_consistent(position);
        MoveList replies;
        generate_legal(position, replies);
        paths += uint64_t(replies.count());
        push_accumulator(accumulators, position, move);
        eval = evaluate(position, accumulators);
        pop_accumulator(accumulators);
        unmake_move(position, move);
        FUZZ_CHECK(root.same_as_now(position, game_history), "make/unmake did not restore the position");
    }
    check_stored_move_screen();
    FUZZ_CHECK(perft(position, 1) == uint64_t(moves.count()), "perft(1) is not the number of moves");
    FUZZ_CHECK(perft(position, 2) == paths, "perft(2) is not the sum over the moves");
    FUZZ_CHECK(root.same_as_now(position, game_history), "perft changed the position");

    // One move's incremental evaluation against the accumulators rebuilt
    // from scratch on the same position.
    if (moves.count() > 0) {
        const Move move = moves.moves[size % size_t(moves.count())];
        BoardState fresh;
        make_move(position, move, fresh);
        push_accumulator(accumulators, position, move);
        const int32_t incremental = evaluate(position, accumulators);
        reset_accumulators(accumulators, position);
        FUZZ_CHECK(evaluate(position, accumulators) == incremental,
                   "incremental and rebuilt evaluations differ");
        unmake_move(position, move);
    }
    return;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_fen(data, size, false);
    check_fen(data, size, true);
    return 0;
}
