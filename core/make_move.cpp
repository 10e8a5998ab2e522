// Out-of-line entry points for making and taking back moves; the work is
// done by the colour templates in make_move.h.
#include "core/make_move.h"

void make_move(Position& pos, Move move, BoardState& fresh) {
    if (pos.side_to_move == white)
        make_move_as<white>(pos, move, fresh);
    else
        make_move_as<black>(pos, move, fresh);
}

void unmake_move(Position& pos, Move move) {
    // The mover is the side that is not to move now.
    if (pos.side_to_move == black)
        unmake_move_as<white>(pos, move);
    else
        unmake_move_as<black>(pos, move);
}

void record_move(Position& pos, GameHistory& history, Move move) {
    // The copy keeps `previous` pointing at the preceding GameHistory
    // element, which never moves, so the chain stays intact.
    BoardState scratch;
    make_move(pos, move, scratch);
    history.push_back(scratch);
    pos.state = &history.back();
}
