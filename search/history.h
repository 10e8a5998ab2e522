// Game-long search statistics: the move-ordering histories (captures,
// butterfly, piece-to and two continuation tables), the static-evaluation
// correction tables and their update rules.
//
// Each search state owns one HistoryTables (search/search_state.h), zero at
// start; only its thread reads or updates it during a search, and the
// command loop clears it ("ucinewgame") only while no search runs. The
// tables carry over from one search to the next.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/position.h"
#include "core/simd.h"
#include "search/search_stack.h"
#include "search/tunables.h"

struct HistoryTables {
    // [side][mover type][captured type 0..4][to]
    alignas(simd::WIDTH) int16_t capture[2][6][5][64];
    // [side][from][to]
    alignas(simd::WIDTH) int16_t butterfly[2][64][64];
    // [side][mover type][to]
    alignas(simd::WIDTH) int16_t piece_to[2][6][64];
    // [side][earlier type][earlier to][mover type][to]; earlier move one ply back
    alignas(simd::WIDTH) int16_t continuation_1[2][6][64][6][64];
    // the same, with the earlier move two plies back (the side's own last move)
    alignas(simd::WIDTH) int16_t continuation_2[2][6][64][6][64];
    // [side][14-bit key]
    alignas(simd::WIDTH) int16_t correction_pawn[2][16384];
    alignas(simd::WIDTH) int16_t correction_minor[2][16384];
    alignas(simd::WIDTH) int16_t correction_major[2][16384];
};

// The bonuses and gravity divisors are tunables (search/tunables.h).
constexpr int CORRECTION_LIMIT = 8192;

// A capture searched at a node without causing its cutoff.
struct CaptureTried {
    uint8_t mover_type;
    uint8_t captured_type;  // 0..4
    uint8_t to;
};

// Adds a move searched at a node without causing its cutoff to `tried` if it
// captured (en passant takes a pawn); a king has no capture column.
inline void record_tried_capture(CaptureTried* tried, int& tried_count, int mover_type, Piece victim,
                                 Square to, bool en_passant) {
    if (!en_passant && (victim == no_piece || type_of(victim) == king)) return;
    tried[tried_count++] = {uint8_t(mover_type), uint8_t(en_passant ? pawn : type_of(victim)), uint8_t(to)};
}

// v <- v + bonus - v * |bonus| / divisor, in 32 bits, stored as 16 bits.
inline void apply_gravity(int16_t& entry, int bonus, int divisor) {
    int magnitude = bonus < 0 ? -bonus : bonus;
    entry = int16_t(entry + bonus - entry * magnitude / divisor);
}

// Replaces every entry by itself shifted right arithmetically by one.
// `count` is a multiple of simd::LANES (32 in the widest build), as the
// size of every table here is.
void halve_table(int16_t* table, size_t count);

// Rewards the capture that cut off and penalises the other captures tried;
// halves the whole table when the rewarded entry reaches the divisor. `captured`
// is the Piece code of the captured piece (a pawn of either colour for en
// passant; only its type is used).
void update_capture_history(HistoryTables& h, const CaptureTried* tried, int tried_count, Color side,
                            int mover_type, Piece captured, Square to, int depth);

// Rewards the quiet move that cut off and penalises the other quiet moves
// tried, in the butterfly, piece-to and both continuation tables (in that
// order). Called with the move unmade: the mover is the side to move.
void update_quiet_histories(HistoryTables& h, const Position& pos, int depth, Move best,
                            const SearchStackEntry* ss, const Move* tried, int tried_count);

// The correction keys: the raw low 14 bits (a8..h8, a7..f7) of the unions of
// the pawn, the minor-piece and the major-piece bitboards.
inline int pawn_correction_key(const Position& pos) {
    return int((pos.pieces[white_pawn] | pos.pieces[black_pawn]) & 0x3FFF);
}
inline int minor_correction_key(const Position& pos) {
    return int((pos.pieces[white_knight] | pos.pieces[black_knight] | pos.pieces[white_bishop] |
                pos.pieces[black_bishop]) &
               0x3FFF);
}
inline int major_correction_key(const Position& pos) {
    return int((pos.pieces[white_rook] | pos.pieces[black_rook] | pos.pieces[white_queen] |
                pos.pieces[black_queen]) &
               0x3FFF);
}

// The raw network score plus the correction terms of `pos`.
inline int corrected_eval(const HistoryTables& h, const Position& pos, int raw) {
    const Color side = pos.side_to_move;
    const int sum = h.correction_pawn[side][pawn_correction_key(pos)] +
                    h.correction_minor[side][minor_correction_key(pos)] +
                    h.correction_major[side][major_correction_key(pos)];
    return raw + sum / 256;
}

// Moves the three correction entries of `pos` toward `diff` (search result
// minus static evaluation) with weight min(depth + 1, 16).
void update_correction_history(HistoryTables& h, const Position& pos, int depth, int diff);

// Zeroes every table.
void clear_history_tables(HistoryTables& h);
