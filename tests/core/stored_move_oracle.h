// What the stored-move test (is_pseudo_legal) must accept in a position,
// computed from generation: the moves the generators give here
// (evasions when in check), less king moves into check when in check.
// Shared by the unit tests and the FEN fuzz target.
#pragma once

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/position.h"

class StoredMoveOracle {
public:
    explicit StoredMoveOracle(const Position& position)
        : position_(position), in_check_(position.state->checkers != 0) {
        if (position.side_to_move == white)
            in_check_ ? generate_evasions<white>(position, generated_)
                      : generate_pseudo_legal<white>(position, generated_);
        else
            in_check_ ? generate_evasions<black>(position, generated_)
                      : generate_pseudo_legal<black>(position, generated_);
    }

    const MoveList& generated() const { return generated_; }

    bool accepts(Move m) const {
        const bool king_move = type_of(position_.board[move_from(m)]) == king;
        return generated_.contains(m) && !(in_check_ && king_move && !is_legal(position_, m));
    }

private:
    const Position& position_;
    MoveList generated_;
    bool in_check_;
};
