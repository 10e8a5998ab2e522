// Consistency checks shared by the fuzz targets. A failed check prints what
// went wrong and aborts, which the fuzzer reports as a crash with the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/attacks.h"
#include "core/movegen.h"
#include "core/position.h"
#include "core/zobrist.h"

// Rebuilds from the board what a position also stores in other forms, and aborts at the first
// difference. check_position_consistent does this for one position, with key_from_scratch as its
// reference for the hashing key. PositionSnapshot instead compares a position with its own earlier
// state, so it is taken before a move is made and asked after the move is taken back. Neither
// changes the position it looks at. The do/while wrapper makes a check a single statement, so it
// can stand between if and else without braces.
#define FUZZ_CHECK(condition, what)                                                             \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, what); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

// The hashing key of `position` computed from scratch.
inline uint64_t key_from_scratch(const Position& position) {
    const BoardState* st = position.state;
    uint64_t key = zobrist_castling[st->castling_rights];
    for (Square s = 0; s < 64; ++s)
        if (position.board[s] != no_piece) key ^= zobrist_piece[position.board[s]][s];
    // The key holds the file alone: en passant squares d3 and d6 both select entry 3, and the side
    // to move tells them apart.
    if (st->ep_square != no_square) key ^= zobrist_ep[file_of(st->ep_square)];
    if (position.side_to_move == black) key ^= zobrist_side;
    return key;
}

// The board, the piece sets, the occupancies, the key, one king per side and
// a side not to move that is not in check.
inline void check_position_consistent(const Position& position) {
    Bitboard sets[12] = {};
    for (Square s = 0; s < 64; ++s) {
        const Piece p = position.board[s];
        // Has to come before the next line, where the code becomes an index into the twelve sets.
        FUZZ_CHECK(p <= no_piece, "board holds a piece code out of range");
        if (p != no_piece) sets[p] |= square_bb(s);
    }
    Bitboard colours[2] = {0, 0};
    for (int p = 0; p < 12; ++p) {
        FUZZ_CHECK(sets[p] == position.pieces[p], "board and piece sets disagree");
        colours[color_of(Piece(p))] |= sets[p];
    }
    FUZZ_CHECK(colours[white] == position.occupancy[white], "white occupancy is wrong");
    FUZZ_CHECK(colours[black] == position.occupancy[black], "black occupancy is wrong");
    FUZZ_CHECK((colours[white] | colours[black]) == position.occupied, "occupied is wrong");
    // The attack checks below start from a king's square, so they need exactly one king per side.
    FUZZ_CHECK(std::popcount(position.pieces[white_king]) == 1, "white has not one king");
    FUZZ_CHECK(std::popcount(position.pieces[black_king]) == 1, "black has not one king");
    // Comes before the checks that read the current record through this pointer.
    FUZZ_CHECK(position.state != nullptr, "no current state");
    FUZZ_CHECK(position.state->key == key_from_scratch(position), "stored key differs from the board");
    const Color us = position.side_to_move;
    // Looks for attackers of the side to move on the other king; one would mean that the king
    // could be captured. The next check asks the reverse: enemy attackers on the own king are
    // allowed, but must equal the stored checkers.
    FUZZ_CHECK(attackers_of(position, king_square(position, us ^ 1), us) == 0,
               "the side that just moved is in check");
    FUZZ_CHECK(position.state->checkers == attackers_of(position, king_square(position, us), us ^ 1),
               "checkers disagree with the board");
}

// What make/unmake must restore exactly: the placement, the side to move and
// the current record, which unmake must not have touched.
struct PositionSnapshot {
    // Copying a Position copies its state pointer, not the record behind it. The record is
    // therefore kept by value as well, or a change made through the pointer would show on both
    // sides of the comparison.
    Position position_copy;
    BoardState state_copy;
    size_t history_size;

    static PositionSnapshot take(const Position& position, const GameHistory& game_history) {
        return {position, *position.state, game_history.size()};
    }

    bool same_as_now(const Position& position, const GameHistory& game_history) const {
        const Position& p = position;
        const BoardState& a = state_copy;
        const BoardState& b = *position.state;
        // Comparing member by member keeps padding bytes out of the result. check_mask counts only
        // while there are checkers; without a check, two different masks still pass.
        return std::memcmp(p.board, position_copy.board, sizeof p.board) == 0 &&
               std::memcmp(p.pieces, position_copy.pieces, sizeof p.pieces) == 0 &&
               p.occupancy[0] == position_copy.occupancy[0] && p.occupancy[1] == position_copy.occupancy[1] &&
               p.occupied == position_copy.occupied && p.side_to_move == position_copy.side_to_move &&
               p.state == position_copy.state && a.halfmove_clock == b.halfmove_clock &&
               a.castling_rights == b.castling_rights && a.ep_square == b.ep_square &&
               a.piece_key == b.piece_key && a.castling_key == b.castling_key && a.ep_key == b.ep_key &&
               a.side_key == b.side_key && a.plies_from_null == b.plies_from_null && a.key == b.key &&
               a.captured == b.captured && a.pinned == b.pinned && a.checkers == b.checkers &&
               (!a.checkers || a.check_mask == b.check_mask) && a.previous == b.previous &&
               a.repetitions == b.repetitions && history_size == game_history.size() &&
               p.fen_move_number == position_copy.fen_move_number;
    }
};
