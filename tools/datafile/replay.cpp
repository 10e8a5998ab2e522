#include "tools/datafile/replay.h"

#include <cstring>
#include <vector>

#include "core/make_move.h"
#include "core/movegen.h"

namespace datafile {

bool replay_game(const GameRecord& game, const PositionVisitor& visit, bool all_positions,
                 std::string* error) {
    // The per-move records must outlive the chain that links them; reused
    // between games so a long replay allocates only once.
    static thread_local std::vector<BoardState> states;
    static thread_local GameHistory history;
    if (states.size() < game.moves.size()) states.resize(game.moves.size());

    Position pos;
    // Read for Fischer random chess: K, Q, k and q name the outermost rooks,
    // which in a standard start are the corner ones.
    const std::string fen = packed_to_fen(game.start);
    if (set_from_fen(pos, history, fen, true) != 0) {
        if (error) *error = "start position rejected: " + fen;
        return false;
    }
    MoveList legal;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const MoveEntry& entry = game.moves[i];
        if (!generate_legal(pos, legal).contains(entry.move)) {
            if (error) *error = "illegal move " + std::to_string(entry.move) + " at ply " + std::to_string(i);
            return false;
        }
        if (entry.train || all_positions) visit(pos, int(i), entry);
        make_move(pos, entry.move, states[i]);
    }
    return true;
}

bool insufficient_material(const Position& pos) {
    const Bitboard heavy_or_pawns = pos.pieces[white_pawn] | pos.pieces[black_pawn] | pos.pieces[white_rook] |
                                    pos.pieces[black_rook] | pos.pieces[white_queen] |
                                    pos.pieces[black_queen];
    return !heavy_or_pawns && popcount(pos.occupied) <= 3;
}

TrainingPosition training_position(const Position& pos, int16_t score, uint8_t result) {
    TrainingPosition t;
    std::memcpy(t.pieces, pos.pieces, sizeof t.pieces);
    t.key = pos.state->key;
    t.score = score;
    t.result = result;
    t.side_to_move = pos.side_to_move;
    return t;
}

}  // namespace datafile
