/*
 * Walks a stored game on the global position: the start goes in through FEN text, then each move
 * is checked for legality, offered to the visitor and played. The other two functions read
 * whatever position is standing, so a visitor can call them during a replay.
 */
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
    // Sized before the first move, because growing the vector inside the loop would relocate
    // records already linked.
    if (states.size() < game.moves.size()) states.resize(game.moves.size());

    const std::string fen = packed_to_fen(game.start);
    if (set_from_fen(fen) != 0) {
        if (error) *error = "start position rejected: " + fen;
        return false;
    }
    MoveList legal;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const MoveEntry& entry = game.moves[i];
        // An illegal move is caught before its visit, but the visits for earlier moves have
        // already happened when false is returned.
        if (!generate_legal(legal).contains(entry.move)) {
            if (error) *error = "illegal move " + std::to_string(entry.move) + " at ply " + std::to_string(i);
            return false;
        }
        if (entry.train || all_positions) visit(int(i), entry);
        make_move(entry.move, states[i]);
    }
    return true;
}

bool insufficient_material() {
    const Bitboard heavy_or_pawns = position.pieces[white_pawn] | position.pieces[black_pawn] |
                                    position.pieces[white_rook] | position.pieces[black_rook] |
                                    position.pieces[white_queen] | position.pieces[black_queen];
    // The count includes both kings, so three pieces leave one knight or bishop; bishop against
    // bishop makes four and returns false.
    return !heavy_or_pawns && popcount(position.occupied) <= 3;
}

TrainingPosition current_training_position(int16_t score, uint8_t result) {
    TrainingPosition t;
    std::memcpy(t.pieces, position.pieces, sizeof t.pieces);
    t.key = position.state->key;
    t.score = score;
    t.result = result;
    t.side_to_move = position.side_to_move;
    return t;
}

}  // namespace datafile
