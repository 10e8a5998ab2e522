// The staged move picker: hands out the moves of one node best-looking first
// and generates them only as far as the search gets (table move, captures
// that survive the exchange test, quiet moves by history, then the captures
// it held back). Lives in the searching function's frame; allocates nothing.
#pragma once

#include <cstdint>

#include "core/movegen.h"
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

    // `table_move` is 0 or what accepted_tt_move let through.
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

// The table's move when the picker may hand it out first here, else 0. On a
// table miss the slot holds another position's move, so it must be
// pseudo-legal here; a picker of captures only takes a capture; in check it
// must land on the check line or be a king move (an en-passant evasion, whose
// target square lies off the line, waits for the capture stage).
inline Move accepted_tt_move(const Position& pos, Move tt_move, bool captures_only) {
    if (!tt_move || (captures_only && !is_capture(tt_move)) || !is_pseudo_legal(pos, tt_move)) return 0;
    const BoardState* st = pos.state;
    if (st->checkers && !(st->check_mask & square_bb(move_to(tt_move))) &&
        type_of(pos.board[move_from(tt_move)]) != king)
        return 0;
    return tt_move;
}

inline uint16_t picker_move(uint32_t picked) { return uint16_t(picked); }
inline int picker_score(uint32_t picked) { return int16_t(picked >> 16); }
