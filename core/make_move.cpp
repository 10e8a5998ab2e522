// Out-of-line entry points for making and taking back moves; the work is
// done by the colour templates in make_move.h.
#include "core/make_move.h"

void make_move(Move move, BoardState& fresh) {
    if (position.side_to_move == white)
        make_move_as<white>(move, fresh);
    else
        make_move_as<black>(move, fresh);
}

void unmake_move(Move move) {
    // The mover is the side that is not to move now.
    if (position.side_to_move == black)
        unmake_move_as<white>(move);
    else
        unmake_move_as<black>(move);
}

void record_move(Move move) {
    // The copy keeps `previous` pointing at the preceding GameHistory
    // element, which never moves, so the chain stays intact.
    BoardState scratch;
    make_move(move, scratch);
    game_history.push_back(scratch);
    position.state = &game_history.back();
}
