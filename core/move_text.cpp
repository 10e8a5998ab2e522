// Reading move text against the legal moves (core/move_text.h).
#include "core/move_text.h"

#include "core/movegen.h"
#include "core/notation.h"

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
        for (Move move : legal) {
            if (pos.chess960 && is_castling(move)) {
                // The king takes its own rook. Where king and rook stand on
                // the squares of standard chess the king's two-square step
                // is read as well: no other move has that text there.
                const Square rook_from = pos.castling_rook[castling_index(move)];
                const bool standard_squares =
                    file_of(from) == 4 && (file_of(rook_from) == 0 || file_of(rook_from) == 7);
                if (from == move_from(move) && (to == rook_from || (standard_squares && to == move_to(move))))
                    return move;
                continue;
            }
            if ((move & 0xFFF) == squares) return move;
        }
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
