#include "core/notation.h"

#include "core/position.h"

namespace {

// The side that moved first is recovered from the parity of the plies made
// since the position was set, so the number starts at 1 and goes up after
// each black move, as in a game record.
int move_number() {
    const int plies = position.state->plies_from_null;
    const bool black_started = (position.side_to_move == black) != (plies % 2 == 1);
    return 1 + (plies + (black_started ? 1 : 0)) / 2;
}

}  // namespace

std::string move_to_text(Move move) {
    if (move == 0) return "0000";
    std::string text = square_text(move_from(move)) + square_text(move_to(move));
    if (is_promotion(move)) text += "nbrq"[promotion_type(move) - 1];
    return text;
}

std::string board_to_fen(const Piece squares[64], Color side_to_move, uint8_t castling_rights, int ep_square,
                         int halfmove_clock, int move_number) {
    std::string fen;
    for (int row = 0; row < 8; ++row) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Piece piece = squares[row * 8 + file];
            if (piece >= no_piece) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += PIECE_LETTERS[piece];
        }
        if (empty) fen += char('0' + empty);
        if (row < 7) fen += '/';
    }

    fen += side_to_move == white ? " w " : " b ";
    if ((castling_rights & 15) == 0) fen += '-';
    if (castling_rights & white_king_side) fen += 'K';
    if (castling_rights & white_queen_side) fen += 'Q';
    if (castling_rights & black_king_side) fen += 'k';
    if (castling_rights & black_queen_side) fen += 'q';
    fen += ' ';
    fen += ep_square >= 0 && ep_square < 64 ? square_text(ep_square) : "-";
    fen += ' ' + std::to_string(halfmove_clock) + ' ' + std::to_string(move_number);
    return fen;
}

std::string position_to_fen() {
    const BoardState& state = *position.state;
    return board_to_fen(position.board, position.side_to_move, state.castling_rights, state.ep_square,
                        state.halfmove_clock, move_number());
}
