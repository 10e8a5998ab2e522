#include "core/notation.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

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

std::string board_to_fen(const Piece squares[64], Color side_to_move, uint8_t castling_rights, int ep_square,
                         int halfmove_clock, int move_number) {
    std::string castling;
    if ((castling_rights & 15) == 0) castling += '-';
    for (int index = 0; index < 4; ++index)
        if (castling_rights & (1 << index)) castling += "KQkq"[index];
    return board_to_fen(squares, side_to_move, castling, ep_square, halfmove_clock, move_number);
}

std::string board_to_fen(const Piece squares[64], Color side_to_move, const std::string& castling,
                         int ep_square, int halfmove_clock, int move_number) {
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
    fen += castling;
    fen += ' ';
    fen += ep_square >= 0 && ep_square < 64 ? square_text(ep_square) : "-";
    fen += ' ' + std::to_string(halfmove_clock) + ' ' + std::to_string(move_number);
    return fen;
}

namespace {

// The half-move clock field: leading white space, an optional sign and the
// digits up to the first non-digit; no digits read as 0. A value outside
// the clock's range is clamped to it: a negative clock reads as 0, one above
// 65535 as 65535 (any clock from 100 on means the same to the rules).
uint16_t read_clock(const std::string& field) {
    size_t i = 0;
    while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i]))) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    uint32_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = std::min<uint32_t>(value * 10 + uint32_t(field[i] - '0'), 65535);
    return negative ? 0 : uint16_t(value);
}

// A field of digits alone as a move number, at most MAX_MOVE_NUMBER; 0 for
// any other field.
int read_move_number(std::string_view field) {
    if (field.empty()) return 0;
    int value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return 0;
        value = int(std::min<int64_t>(int64_t(value) * 10 + (c - '0'), MAX_MOVE_NUMBER));
    }
    return value;
}

// The move number of the fields from the clock on: the second of them, or
// the operand of an "fmvn" operation; 1 when neither gives one.
int move_number_field(std::string_view fields) {
    std::vector<std::string_view> words;
    for (size_t at = 0; at < fields.size();) {
        const size_t end = std::min(fields.find(' ', at), fields.size());
        if (end > at) words.push_back(fields.substr(at, end - at));
        at = end + 1;
    }
    if (words.size() > 1 && read_move_number(words[1]) > 0) return read_move_number(words[1]);
    for (size_t w = 0; w + 1 < words.size(); ++w) {
        if (words[w] != "fmvn") continue;
        std::string_view operand = words[w + 1];
        if (operand.ends_with(';')) operand.remove_suffix(1);
        if (read_move_number(operand) > 0) return read_move_number(operand);
    }
    return 1;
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

    // Castling rights: '-', an empty field, or one to four letters.
    out.castling_rights = 0;
    for (int8_t& file : out.castling_files) file = -1;
    ++i;
    if (at(i) == '-') {
        ++i;
    } else if (at(i) != ' ') {
        for (int letters = 0; letters < 4 && at(i) != ' '; ++letters, ++i) {
            const char c = at(i);
            const size_t standard = std::string_view("KQkq").find(c);
            if (standard != std::string_view::npos) {
                out.castling_rights |= uint8_t(1 << standard);
                continue;
            }
            const bool upper = c >= 'A' && c <= 'H';
            if (!upper && !(c >= 'a' && c <= 'h')) return false;
            // A file letter: its side of the king on the first rank says
            // which right it is.
            const Color side = upper ? white : black;
            const int file = upper ? c - 'A' : c - 'a';
            const int first_row = side == white ? 7 : 0;
            int king_file = -1;
            for (int f = 0; f < 8; ++f)
                if (out.squares[first_row * 8 + f] == make_piece(king, side)) king_file = f;
            if (king_file < 0 || file == king_file) continue;
            const int index = 2 * side + (file < king_file ? 1 : 0);
            out.castling_rights |= uint8_t(1 << index);
            out.castling_files[index] = int8_t(file);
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

    // Half-move clock and move number (optional as a whole).
    out.halfmove_clock = 0;
    out.move_number = 1;
    if (i < n) {
        ++i;  // the separator
        if (i >= n) return false;
        const size_t end = text.find(' ', i);
        if (end == std::string::npos) return false;
        out.halfmove_clock = read_clock(text.substr(i, end - i));
        out.move_number = move_number_field(std::string_view(text).substr(i));
    }
    return true;
}
