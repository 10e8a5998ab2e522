#include "core/notation.h"

#include "core/movegen.h"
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

// ---- Standard algebraic notation

namespace {

// The piece type of a SAN piece letter (knight to king), -1 for any other.
int san_piece_type(char letter) {
    const size_t at = std::string_view("NBRQK").find(letter);
    return at == std::string_view::npos ? -1 : knight + int(at);
}

}  // namespace

Move san_to_move(std::string_view text) {
    while (!text.empty() && std::string_view("+#!?").find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    MoveList legal;
    generate_legal(legal);

    if (text == "O-O" || text == "0-0" || text == "O-O-O" || text == "0-0-0") {
        const int flag = text.size() == 3 ? king_castle : queen_castle;
        for (Move m : legal)
            if (move_flag(m) == flag) return m;
        return 0;
    }

    // [piece] [from file] [from rank] [x] to-square [[=] promotion piece]
    int type = pawn;
    if (!text.empty() && san_piece_type(text.front()) >= 0) {
        type = san_piece_type(text.front());
        text.remove_prefix(1);
    }
    int promotion = -1;
    if (type == pawn && !text.empty() && san_piece_type(text.back()) >= 0) {
        promotion = san_piece_type(text.back());
        text.remove_suffix(1);
        if (!text.empty() && text.back() == '=') text.remove_suffix(1);
        if (promotion == king) return 0;
    }
    if (text.size() < 2) return 0;
    const char to_file = text[text.size() - 2], to_rank = text[text.size() - 1];
    if (to_file < 'a' || to_file > 'h' || to_rank < '1' || to_rank > '8') return 0;
    const Square to = make_square(to_file - 'a', to_rank - '0');
    text.remove_suffix(2);

    int from_file = -1, from_rank = -1;
    size_t i = 0;
    if (i < text.size() && text[i] >= 'a' && text[i] <= 'h') from_file = text[i++] - 'a';
    if (i < text.size() && text[i] >= '1' && text[i] <= '8') from_rank = text[i++] - '0';
    if (i < text.size() && text[i] == 'x') ++i;
    if (i != text.size()) return 0;
    // A pawn that names no file moves straight ahead: "e4" is never a capture.
    if (type == pawn && from_file < 0) from_file = file_of(to);

    Move found = 0;
    int matches = 0;
    for (Move m : legal) {
        const Square from = move_from(m);
        if (move_to(m) != to || type_of(position.board[from]) != type) continue;
        if (move_flag(m) == king_castle || move_flag(m) == queen_castle) continue;
        if (from_file >= 0 && file_of(from) != from_file) continue;
        if (from_rank >= 0 && 8 - row_of(from) != from_rank) continue;
        if ((is_promotion(m) ? promotion_type(m) : -1) != promotion) continue;
        found = m;
        ++matches;
    }
    return matches == 1 ? found : 0;
}
