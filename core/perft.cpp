// Perft: counts the leaves of the legal move tree. The last ply is counted
// without making (or even writing) its moves.
#include "core/perft.h"

#include "core/make_move.h"
#include "core/movegen.h"

namespace {

template <Color Us> uint64_t perft_as(Position& pos, int depth) {
    constexpr Color Them = Us ^ 1;
    if (depth <= 1) return uint64_t(count_legal_as<Us>(pos));

    MoveList list;
    generate_legal_as<Us>(pos, list);
    BoardState fresh;
    uint64_t nodes = 0;
    if (depth == 2) {
        for (Move m : list) {
            make_move_as<Us>(pos, m, fresh);
            nodes += uint64_t(count_legal_as<Them>(pos));
            unmake_move_as<Us>(pos, m);
        }
    } else {
        for (Move m : list) {
            make_move_as<Us>(pos, m, fresh);
            nodes += perft_as<Them>(pos, depth - 1);
            unmake_move_as<Us>(pos, m);
        }
    }
    return nodes;
}

}  // namespace

uint64_t perft(Position& pos, int depth) {
    return pos.side_to_move == white ? perft_as<white>(pos, depth) : perft_as<black>(pos, depth);
}
