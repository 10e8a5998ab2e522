/*
 * Applies what a finished node has learned to the tables the caller passes in. After a cutoff, the
 * capture and quiet updates raise the entry of the move that caused it, lower those of the moves
 * tried before, and halve a whole table once the raised entry reaches its divisor. The correction
 * update is separate: it blends the gap between search and static evaluation into three running
 * averages.
 */
#include "search/history.h"

#include <cstring>

#include "core/simd.h"
#include "search/score.h"

// Every table size is a multiple of the vector width (see flat()).
void halve_table(int16_t* table, size_t count) {
    // There is no scalar tail, so a count that is not a multiple of LANES would run past the
    // table. Odd values round down: 7 becomes 3, -7 becomes -4, and -1 stays -1.
    for (size_t i = 0; i < count; i += simd::LANES)
        simd::store_unaligned(table + i, simd::halve16(simd::load_unaligned(table + i)));
}

namespace {

inline int16_t* flat(auto& table) {
    static_assert(sizeof(table) % simd::WIDTH == 0);
    return reinterpret_cast<int16_t*>(&table);
}

}  // namespace

void update_capture_history(HistoryTables& h, const CaptureTried* tried, int tried_count, Color side,
                            int mover_type, Piece captured, Square to, int depth) {
    auto& capture_history = h.capture;
    int bonus = CAPTURE_HISTORY_BONUS * uint8_t(depth);
    int victim = type_of(captured);
    // A king is never a victim in a legal position; its type has no column.
    if (victim > queen) return;
    // Two knights that can take the same piece share this entry, so a penalty below may hit it
    // too; the reference lets the final test see the result.
    int16_t& rewarded = capture_history[side][mover_type][victim][to];
    // Division truncates, so a positive bonus no larger than the divisor still moves an entry up
    // to the divisor exactly. With divisor 1000 and bonus 50, 990 becomes 990 + 50 - 49 = 991,
    // while 1000 stays put.
    apply_gravity(rewarded, bonus, CAPTURE_HISTORY_DIVISOR);
    for (int i = 0; i < tried_count; ++i) {
        const CaptureTried& c = tried[i];
        apply_gravity(capture_history[side][c.mover_type][c.captured_type][c.to], -bonus,
                      CAPTURE_HISTORY_DIVISOR);
    }
    if (rewarded >= CAPTURE_HISTORY_DIVISOR)
        halve_table(flat(capture_history), sizeof(capture_history) / sizeof(int16_t));
}

void update_quiet_histories(HistoryTables& h, const Position& pos, int depth, Move best,
                            const SearchStackEntry* ss, const Move* tried, int tried_count) {
    auto& butterfly_history = h.butterfly;
    auto& piece_to_history = h.piece_to;
    const Color side = pos.side_to_move;
    const int bonus = QUIET_HISTORY_BONUS * uint8_t(depth) - 12;
    const Square best_from = move_from(best), best_to = move_to(best);
    // Read from the origin square, which is why the move must not be on the board yet; the tried
    // moves are looked up the same way.
    const int best_type = type_of(pos.board[best_from]);

    {
        int16_t& rewarded = butterfly_history[side][best_from][best_to];
        apply_gravity(rewarded, bonus, QUIET_HISTORY_DIVISOR);
        for (int i = 0; i < tried_count; ++i)
            apply_gravity(butterfly_history[side][move_from(tried[i])][move_to(tried[i])], -bonus,
                          QUIET_HISTORY_DIVISOR);
        if (rewarded >= QUIET_HISTORY_DIVISOR)
            halve_table(flat(butterfly_history), sizeof(butterfly_history) / sizeof(int16_t));
    }
    {
        int16_t& rewarded = piece_to_history[side][best_type][best_to];
        apply_gravity(rewarded, bonus, QUIET_HISTORY_DIVISOR);
        for (int i = 0; i < tried_count; ++i)
            apply_gravity(piece_to_history[side][type_of(pos.board[move_from(tried[i])])][move_to(tried[i])],
                          -bonus, QUIET_HISTORY_DIVISOR);
        if (rewarded >= QUIET_HISTORY_DIVISOR)
            halve_table(flat(piece_to_history), sizeof(piece_to_history) / sizeof(int16_t));
    }

    // The index packs type * 64 + square: 200 splits into type 3 and square 8. The sentinel must
    // be tested first, as it is no valid index.
    auto update_continuation = [&](int16_t(&table)[2][6][64][6][64], uint16_t earlier) {
        if (earlier == no_continuation) return;
        auto& sub = table[side][earlier >> 6][earlier & 63];
        int16_t& rewarded = sub[best_type][best_to];
        apply_gravity(rewarded, bonus, CONTINUATION_HISTORY_DIVISOR);
        for (int i = 0; i < tried_count; ++i)
            apply_gravity(sub[type_of(pos.board[move_from(tried[i])])][move_to(tried[i])], -bonus,
                          CONTINUATION_HISTORY_DIVISOR);
        // Halves all 294912 entries, not just this sub-table, so that scores under different
        // earlier moves stay on one scale.
        if (rewarded >= CONTINUATION_HISTORY_DIVISOR)
            halve_table(flat(table), sizeof(table) / sizeof(int16_t));
    };
    // Reads two entries below ss, so the stack must have them even at the root.
    update_continuation(h.continuation_1, ss[-1].cont_index);
    update_continuation(h.continuation_2, ss[-2].cont_index);
}

void update_correction_history(HistoryTables& h, const Position& pos, int depth, int diff) {
    const Color side = pos.side_to_move;
    const int weight = std::min(depth + 1, 16);
    auto update = [&](int16_t& v) {
        // Entries hold score units times 256. From 0, a diff of 40 at depth 7 (weight 8) gives
        // 320, and a repeat gives 630, approaching 40 * 256. The clamp limits each table to 32
        // units of correction.
        int moved = (v * (256 - weight) + diff * weight * 256) / 256;
        v = int16_t(std::clamp(moved, -CORRECTION_LIMIT, CORRECTION_LIMIT));
    };
    update(h.correction_pawn[side][pawn_correction_key(pos)]);
    update(h.correction_minor[side][minor_correction_key(pos)]);
    update(h.correction_major[side][major_correction_key(pos)]);
}

// Zero bytes are zero entries only because the struct holds nothing but int16_t arrays.
void clear_history_tables(HistoryTables& h) { std::memset(static_cast<void*>(&h), 0, sizeof h); }
