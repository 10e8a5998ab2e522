// The staged move picker: hands out the moves of one node best-looking first
// and generates them only as far as the search gets (table move, captures
// that survive the exchange test, quiet moves by history, then the captures
// it held back). Lives in the searching function's frame; allocates nothing.
#pragma once

#include <cstdint>

#include "core/position.h"
#include "search/search_stack.h"

struct HistoryTables;

enum PickerStage : uint8_t {
    STAGE_TT_MOVE = 0,
    STAGE_GENERATE_CAPTURES = 1,
    STAGE_GOOD_CAPTURES = 2,
    STAGE_GENERATE_QUIETS = 3,
    STAGE_QUIETS = 4,
    STAGE_BAD_CAPTURES = 5,
    STAGE_DONE = 6,
};

// Victim values for capture ordering, by piece type.
constexpr int16_t MVV_VALUES[6] = {105, 205, 305, 405, 505, 605};

constexpr int PICKER_CAPACITY = 256;

struct MovePicker {
    // Generated moves grow from the front, held-back captures from the back.
    Move moves[PICKER_CAPACITY];
    Move* end;
    Move tt_move;
    Move* quiets_begin;
    uint8_t stage;
    const Position* position;  // the searching state's
    const HistoryTables* history;  // the same state's, for the ordering scores
    const SearchStackEntry* search_stack;
    Move* cursor;  // next move to hand out in the current stage
    Move* bad_capture_slot;  // next free slot for a held-back capture
    uint8_t captures_only;
    int16_t scores[PICKER_CAPACITY];
    int32_t see_threshold;

    // `table_move` must be pseudo-legal here (or 0); the caller decides
    // whether to accept the table's move at all.
    void init(const Position& pos, const HistoryTables& tables, Move table_move,
              const SearchStackEntry* entry, bool only_captures, int threshold) {
        end = moves;
        tt_move = table_move;
        stage = table_move ? STAGE_TT_MOVE : STAGE_GENERATE_CAPTURES;
        position = &pos;
        history = &tables;
        search_stack = entry;
        bad_capture_slot = moves + PICKER_CAPACITY - 1;
        captures_only = only_captures;
        see_threshold = threshold;
    }

    // (score << 16) | move, the score a 16-bit value in the upper half;
    // 0 when the picker is exhausted.
    uint32_t next_move();

    // Ends the quiet stage early: the next call goes on with the held-back
    // captures. Used by late-move pruning while `stage` is STAGE_QUIETS.
    void skip_quiets() { cursor = end; }

private:
    void score_captures(Move* begin);
    void score_quiets(Move* begin);
};

inline uint16_t picker_move(uint32_t picked) { return uint16_t(picked); }
inline int picker_score(uint32_t picked) { return int16_t(picked >> 16); }
