// Replaying stored games with the engine's own move code, to recover the
// positions they pass through. Each replay plays on a position of its own
// thread, which the visitor sees.
#pragma once

#include <functional>
#include <string>

#include "core/position.h"
#include "tools/datafile/game_format.h"

namespace datafile {

// What the trainer needs of one position.
struct TrainingPosition {
    Bitboard pieces[12];
    uint64_t key;  // the position's hashing key (duplicate detection)
    int16_t score;  // search score, white's view
    uint8_t result;  // GameResult, white's view
    Color side_to_move;
};

// Called with the position standing before move `index`.
using PositionVisitor = std::function<void(const Position& pos, int index, const MoveEntry& entry)>;

// Sets the game's start position and plays its moves, calling `visit`
// before every move whose training flag is set (every move when
// all_positions is true). Returns false, with a reason in *error, when the
// start position is rejected or a move is not legal where it is played.
bool replay_game(const GameRecord& game, const PositionVisitor& visit, bool all_positions = false,
                 std::string* error = nullptr);

// The draw by insufficient material on `pos`, as self-play
// ends its games and the import of match games names their endings: bare
// kings, or one minor piece in all.
bool insufficient_material(const Position& pos);

// `pos` as a training position with the given labels.
TrainingPosition training_position(const Position& pos, int16_t score, uint8_t result);

}  // namespace datafile
