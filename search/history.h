// Game-long search statistics: the move-ordering histories (captures,
// butterfly, piece-to and two continuation tables), the static-evaluation
// correction tables and their update rules.
//
// Process-wide, zero at start. Only the search thread reads or updates them
// during a search; the command loop clears them ("ucinewgame") only while no
// search runs. They carry over from one search to the next.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/position.h"
#include "search/search_stack.h"

// [side][mover type][captured type 0..4][to]
extern int16_t capture_history[2][6][5][64];
// [side][from][to]
extern int16_t butterfly_history[2][64][64];
// [side][mover type][to]
extern int16_t piece_to_history[2][6][64];
// [side][earlier type][earlier to][mover type][to]; earlier move one ply back
extern int16_t continuation_history_1[2][6][64][6][64];
// the same, with the earlier move two plies back (the side's own last move)
extern int16_t continuation_history_2[2][6][64][6][64];
// [side][14-bit key]
extern int16_t correction_history_pawn[2][16384];
extern int16_t correction_history_minor[2][16384];
extern int16_t correction_history_major[2][16384];

// Two killer moves per ply. The table exists and is cleared with the others,
// but nothing stores into it: no generated move ever equals an entry, so the
// move ordering and the late-move rules never see a killer.
extern Move killer_moves[MAX_PLY][2];

constexpr int CAPTURE_HISTORY_DIVISOR = 32000;
constexpr int QUIET_HISTORY_DIVISOR = 8000;
constexpr int CONTINUATION_HISTORY_DIVISOR = 12000;
constexpr int CORRECTION_LIMIT = 8192;

// A capture searched at a node without causing its cutoff.
struct CaptureTried {
    uint8_t mover_type;
    uint8_t captured_type;  // 0..4
    uint8_t to;
};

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
// halves the whole table when the rewarded entry reaches 32000. `captured`
// is the Piece code of the captured piece (a pawn of either colour for en
// passant; only its type is used).
void update_capture_history(const CaptureTried* tried, int tried_count, Color side, int mover_type,
                            Piece captured, Square to, int depth);

// Rewards the quiet move that cut off and penalises the other quiet moves
// tried, in the butterfly, piece-to and both continuation tables (in that
// order). Called with the move unmade: the mover is the side to move.
void update_quiet_histories(int depth, Move best, const SearchStackEntry* ss, const Move* tried,
                            int tried_count);

// The correction keys: the raw low 14 bits (a8..h8, a7..f7) of the unions of
// the pawn, the minor-piece and the major-piece bitboards.
inline int pawn_correction_key() {
    return int((position.pieces[white_pawn] | position.pieces[black_pawn]) & 0x3FFF);
}
inline int minor_correction_key() {
    return int((position.pieces[white_knight] | position.pieces[black_knight] |
                position.pieces[white_bishop] | position.pieces[black_bishop]) &
               0x3FFF);
}
inline int major_correction_key() {
    return int((position.pieces[white_rook] | position.pieces[black_rook] | position.pieces[white_queen] |
                position.pieces[black_queen]) &
               0x3FFF);
}

// The raw network score plus the correction terms of the current position.
inline int corrected_eval(int raw) {
    Color side = position.side_to_move;
    int sum = correction_history_pawn[side][pawn_correction_key()] +
              correction_history_minor[side][minor_correction_key()] +
              correction_history_major[side][major_correction_key()];
    return raw + sum / 256;
}

// Moves the three correction entries of the current position toward `diff`
// (search result minus static evaluation) with weight min(depth + 1, 16).
void update_correction_history(int depth, int diff);

// Zeroes every table of this file in the "ucinewgame" order.
void clear_history_tables();
