#include "core/notation.h"

#include <cctype>

#include "core/movegen.h"
#include "core/position.h"

namespace {

// The side that moved first is recovered from the parity of the plies made
// since the position was set, so the number starts at 1 and goes up after
// each black move, as in a game record.
int move_number(const Position& pos) {
    const int plies = pos.state->plies_from_null;
    const bool black_started = (pos.side_to_move == black) != (plies % 2 == 1);
    return 1 + (plies + (black_started ? 1 : 0)) / 2;
}

}  // namespace

std::string move_to_text(Move move) {
    if (move == 0) return "0000";
    std::string text = square_text(move_from(move)) + square_text(move_to(move));
    if (is_promotion(move)) text += "nbrq"[promotion_type(move) - 1];
    return text;
}

Square square_from_text(const std::string& text, size_t at) {
    if (at + 1 >= text.size()) return -1;
    const char file = text[at], rank = text[at + 1];
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return -1;
    return make_square(file - 'a', rank - '0');
}

Move match_move_text(const Position& pos, const std::string& text) {
    if (text.size() != 4 && text.size() != 5) return 0;
    const Square from = square_from_text(text, 0), to = square_from_text(text, 2);
    if (from < 0 || to < 0) return 0;

    MoveList legal;
    if (text.size() == 4) {
        // The first legal move between the two squares, flags not compared:
        // a pawn reaching the last rank plays the promotion generated first.
        generate_legal(pos, legal);
        const Move squares = build_move(from, to, 0);
        for (Move move : legal)
            if ((move & 0xFFF) == squares) return move;
        return 0;
    }

    int flag;
    switch (text[4]) {
        case 'n':
            flag = promo_knight;
            break;
        case 'b':
            flag = promo_bishop;
            break;
        case 'r':
            flag = promo_rook;
            break;
        case 'q':
            flag = promo_queen;
            break;
        default:
            return 0;
    }
    if ((to - from) % 8 != 0) flag += 4;  // a promotion on another file captures
    const Move move = build_move(from, to, flag);
    generate_legal(pos, legal);
    return legal.contains(move) ? move : 0;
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

namespace {

// The half-move clock field: leading white space, an optional sign and the
// digits up to the first non-digit; no digits read as 0. The value is kept
// modulo 65536.
uint16_t read_clock(const std::string& field) {
    size_t i = 0;
    while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    uint16_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = uint16_t(value * 10 + (field[i] - '0'));
    return negative ? uint16_t(-value) : value;
}

int piece_from_letter(char c) {
    for (int p = 0; p < 12; ++p)
        if (PIECE_LETTERS[p] == c) return p;
    return -1;
}

}  // namespace

bool read_fen(std::string text, FenFields& out) {
    auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t first = 0, last = text.size();
    while (first < last && is_space(text[first])) ++first;
    while (last > first && is_space(text[last - 1])) --last;
    text = text.substr(first, last - first);
    if (text == "startpos") text = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

    for (Piece& p : out.squares) p = no_piece;
    const size_t n = text.size();
    auto at = [&](size_t i) { return i < n ? text[i] : '\0'; };

    // Piece placement, from a8 to h1; only the total number of squares is
    // checked, not the length of each rank.
    size_t i = 0;
    int counter = 0;
    for (;; ++i) {
        const char c = at(i);
        if (c == ' ') break;
        if (c == '/') continue;
        if (c >= '1' && c <= '8') {
            counter += c - '0';
            if (counter > 64) return false;
            continue;
        }
        const int piece = piece_from_letter(c);
        if (piece < 0 || counter >= 64) return false;
        out.squares[counter++] = Piece(piece);
    }
    if (counter != 64) return false;

    // Side to move.
    ++i;
    if (at(i) != 'w' && at(i) != 'b') return false;
    out.side_to_move = at(i) == 'w' ? white : black;
    if (at(++i) != ' ') return false;

    // Castling rights: '-', an empty field, or one to four of K, Q, k, q.
    out.castling_rights = 0;
    ++i;
    if (at(i) == '-') {
        ++i;
    } else if (at(i) != ' ') {
        for (int letters = 0; letters < 4 && at(i) != ' '; ++letters, ++i) {
            switch (at(i)) {
                case 'K':
                    out.castling_rights |= white_king_side;
                    break;
                case 'Q':
                    out.castling_rights |= white_queen_side;
                    break;
                case 'k':
                    out.castling_rights |= black_king_side;
                    break;
                case 'q':
                    out.castling_rights |= black_queen_side;
                    break;
                default:
                    return false;
            }
        }
    }
    if (at(i) != ' ') return false;

    // En-passant square, any rank.
    ++i;
    out.ep_square = no_square;
    if (at(i) == '-') {
        ++i;
    } else {
        out.ep_square = square_from_text(text, i);
        if (out.ep_square < 0) return false;
        i += 2;
    }

    // Half-move clock (optional as a whole; the move number is not read).
    out.halfmove_clock = 0;
    if (i < n) {
        ++i;  // the separator
        if (i >= n) return false;
        const size_t end = text.find(' ', i);
        if (end == std::string::npos) return false;
        out.halfmove_clock = read_clock(text.substr(i, end - i));
    }
    return true;
}

std::string position_to_fen(const Position& pos) {
    const BoardState& state = *pos.state;
    return board_to_fen(pos.board, pos.side_to_move, state.castling_rights, state.ep_square,
                        state.halfmove_clock, move_number(pos));
}

// ---- Standard algebraic notation

namespace {

// The piece type of a SAN piece letter (knight to king), -1 for any other.
int san_piece_type(char letter) {
    const size_t at = std::string_view("NBRQK").find(letter);
    return at == std::string_view::npos ? -1 : knight + int(at);
}

}  // namespace

Move san_to_move(const Position& pos, std::string_view text) {
    while (!text.empty() && std::string_view("+#!?").find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    MoveList legal;
    generate_legal(pos, legal);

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
        if (move_to(m) != to || type_of(pos.board[from]) != type) continue;
        if (move_flag(m) == king_castle || move_flag(m) == queen_castle) continue;
        if (from_file >= 0 && file_of(from) != from_file) continue;
        if (from_rank >= 0 && 8 - row_of(from) != from_rank) continue;
        if ((is_promotion(m) ? promotion_type(m) : -1) != promotion) continue;
        found = m;
        ++matches;
    }
    return matches == 1 ? found : 0;
}
