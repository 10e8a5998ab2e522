// Small helpers shared by the chess-core tests: move text, playing moves by
// text, a FEN writer and attack sets computed by walking rays (independent
// of the magic tables).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/make_move.h"
#include "core/movegen.h"
#include "core/position.h"

namespace core_test {

inline std::string move_text(Move m) {
    std::string text = square_text(move_from(m)) + square_text(move_to(m));
    if (is_promotion(m)) text += "nbrq"[promotion_type(m) - 1];
    return text;
}

inline std::vector<std::string> legal_move_texts() {
    MoveList list;
    generate_legal(list);
    std::vector<std::string> texts;
    for (Move m : list) texts.push_back(move_text(m));
    return texts;
}

// The legal move with this text, or 0.
inline Move find_move(const std::string& text) {
    MoveList list;
    for (Move m : generate_legal(list))
        if (move_text(m) == text) return m;
    return 0;
}

// Plays space-separated moves with record_move; false at the first move
// that is not legal.
inline bool play(const std::string& moves) {
    size_t i = 0;
    while (i < moves.size()) {
        size_t end = moves.find(' ', i);
        if (end == std::string::npos) end = moves.size();
        Move m = find_move(moves.substr(i, end - i));
        if (!m) return false;
        record_move(m);
        i = end + 1;
    }
    return true;
}

inline std::string fen_of_position() {
    std::string fen;
    for (int row = 0; row < 8; ++row) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            Piece p = position.board[row * 8 + file];
            if (p == no_piece) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += PIECE_LETTERS[p];
        }
        if (empty) fen += char('0' + empty);
        if (row < 7) fen += '/';
    }
    const BoardState* st = position.state;
    fen += position.side_to_move == white ? " w " : " b ";
    std::string rights;
    if (st->castling_rights & white_king_side) rights += 'K';
    if (st->castling_rights & white_queen_side) rights += 'Q';
    if (st->castling_rights & black_king_side) rights += 'k';
    if (st->castling_rights & black_queen_side) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    fen += ' ';
    fen += st->ep_square == no_square ? "-" : square_text(st->ep_square);
    fen += ' ' + std::to_string(st->halfmove_clock) + " 1";
    return fen;
}

// Attack set of a slider on `s` by walking its rays over `occupied`.
inline Bitboard walked_attacks(Square s, Bitboard occupied, bool rook_like) {
    static const int rook_dirs[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    static const int bishop_dirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    Bitboard result = 0;
    for (const auto& d : rook_like ? rook_dirs : bishop_dirs) {
        int f = file_of(s) + d[0], r = row_of(s) + d[1];
        for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += d[0], r += d[1]) {
            result |= square_bb(r * 8 + f);
            if (occupied & square_bb(r * 8 + f)) break;
        }
    }
    return result;
}

// Pieces of colour `by` attacking square s, from first principles.
inline Bitboard walked_attackers(Square s, Color by) {
    Bitboard result = 0;
    for (Square from = 0; from < 64; ++from) {
        Piece p = position.board[from];
        if (p == no_piece || color_of(p) != by) continue;
        int df = file_of(s) - file_of(from), dr = row_of(s) - row_of(from);
        int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
        bool hits = false;
        switch (type_of(p)) {
            case pawn:
                hits = adf == 1 && dr == (by == white ? -1 : 1);
                break;
            case knight:
                hits = (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
                break;
            case king:
                hits = adf <= 1 && adr <= 1 && (adf || adr);
                break;
            case bishop:
                hits = walked_attacks(from, position.occupied, false) & square_bb(s);
                break;
            case rook:
                hits = walked_attacks(from, position.occupied, true) & square_bb(s);
                break;
            case queen:
                hits = (walked_attacks(from, position.occupied, false) |
                        walked_attacks(from, position.occupied, true)) &
                       square_bb(s);
                break;
        }
        if (hits) result |= square_bb(from);
    }
    return result;
}

inline Square square_named(const char* text) { return make_square(text[0] - 'a', text[1] - '0'); }

}  // namespace core_test
