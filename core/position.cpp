// Setting a Position and its GameHistory from FEN text, writing its FEN, and
// copying a game.
#include "core/position.h"

#include <algorithm>
#include <utility>

#include "core/attacks.h"
#include "core/check_info.h"
#include "core/notation.h"
#include "core/zobrist.h"

Bitboard attackers_of(const Position& p, Square s, Color by) {
    const Bitboard* pc = p.pieces + 6 * by;
    return (pc[pawn] & pawn_attacks[by ^ 1][s]) | (pc[knight] & knight_attacks[s]) |
           (pc[king] & king_attacks[s]) | ((pc[bishop] | pc[queen]) & bishop_attacks(s, p.occupied)) |
           ((pc[rook] | pc[queen]) & rook_attacks(s, p.occupied));
}

namespace {

// Positions whose material no game can reach are refused: besides being
// meaningless, enough extra sliders could overflow a 256-move list. Each
// piece beyond the starting set must be paid for by a missing pawn.
bool material_is_possible(const Position& p, Color c) {
    const Bitboard* pc = p.pieces + 6 * c;
    int pawns = popcount(pc[pawn]);
    auto excess = [](int count, int start) { return count > start ? count - start : 0; };
    int promoted = excess(popcount(pc[knight]), 2) + excess(popcount(pc[bishop]), 2) +
                   excess(popcount(pc[rook]), 2) + excess(popcount(pc[queen]), 1);
    return pawns <= 8 && promoted <= 8 - pawns;
}

// The square of the first rank of `side` in the given file.
constexpr Square first_rank_square(Color side, int file) { return side == white ? 56 + file : file; }

// The squares strictly between two squares of one rank (none when they are
// the same square or neighbours).
Bitboard rank_between(Square a, Square b) {
    Bitboard squares = 0;
    for (Square s = std::min(a, b) + 1; s < std::max(a, b); ++s) squares |= square_bb(s);
    return squares;
}

// The rook of a castling right that the FEN names: the one on the file its
// letter gives, or else the outermost rook on that side of the king, on the
// king's first rank; no_square when there is none (or the king is not on
// that rank). Without chess960 only the standard squares count: the king on
// e1/e8 and the rook in the corner. Rights without their rook are dropped,
// so that castling never moves a piece that is not there.
uint8_t castling_rook_of(const Position& p, int index, int named_file, bool chess960) {
    const Color side = Color(index / 2);
    const bool queen_side = index & 1;
    const Square k = lowest_square(p.pieces[make_piece(king, side)]);
    if (row_of(k) != row_of(first_rank_square(side, 0))) return no_square;
    const Piece our_rook = make_piece(rook, side);
    int file = named_file;
    if (file < 0) {
        // Outermost: the first rook found walking in from the corner.
        for (int f = queen_side ? 0 : 7; f != file_of(k); f += queen_side ? 1 : -1)
            if (p.board[first_rank_square(side, f)] == our_rook) {
                file = f;
                break;
            }
        if (file < 0) return no_square;
    }
    if (queen_side ? file >= file_of(k) : file <= file_of(k)) return no_square;
    const Square r = first_rank_square(side, file);
    if (p.board[r] != our_rook) return no_square;
    if (!chess960 && (file_of(k) != 4 || file != (queen_side ? 0 : 7))) return no_square;
    return uint8_t(r);
}

// Fills the castling geometry of `p` for the rights given (the rook of each
// in `rooks`); a right not given keeps the standard geometry, which no move
// ever uses.
void set_castling_geometry(Position& p, uint8_t rights, const uint8_t rooks[4]) {
    for (uint8_t& kept : p.castling_kept) kept = 15;
    for (int index = 0; index < 4; ++index) {
        const Color side = Color(index / 2);
        const bool queen_side = index & 1;
        const Square k = (rights & (1 << index)) ? lowest_square(p.pieces[make_piece(king, side)])
                                                 : first_rank_square(side, 4);
        const Square r = (rights & (1 << index)) ? rooks[index] : first_rank_square(side, queen_side ? 0 : 7);
        const Square king_to = first_rank_square(side, queen_side ? 2 : 6);
        const Square rook_to = first_rank_square(side, queen_side ? 3 : 5);
        p.castling_rook[index] = uint8_t(r);
        p.castling_safe[index] = rank_between(k, king_to) | square_bb(king_to);
        p.castling_empty[index] = (p.castling_safe[index] | rank_between(r, rook_to) | square_bb(rook_to)) &
                                  ~(square_bb(k) | square_bb(r));
        if (rights & (1 << index)) {
            p.castling_kept[k] &= uint8_t(~(1 << index));
            p.castling_kept[r] &= uint8_t(~(1 << index));
        }
    }
}

// An en-passant square is kept only when the last move can have been the
// double step that produced it: the square lies on the rank just passed, it
// and the pawn's origin are empty, the pawn stands where the step ended, and
// any check on the side to move was given by that pawn or discovered by it
// leaving its origin. Anything else would let en passant remove a piece that
// is not a pawn, overwrite a piece, or be offered as a wrong check evasion.
bool ep_square_is_consistent(const Position& p, Square ep, Bitboard checkers) {
    const Color us = p.side_to_move;
    const int passed_row = us == white ? 2 : 5;
    const Square victim = us == white ? ep + 8 : ep - 8;
    const Square origin = us == white ? ep - 8 : ep + 8;
    if (row_of(ep) != passed_row) return false;
    if (p.board[ep] != no_piece || p.board[origin] != no_piece) return false;
    if (p.board[victim] != make_piece(pawn, us ^ 1)) return false;
    const Square k = lowest_square(p.pieces[make_piece(king, us)]);
    while (checkers) {
        Square s = pop_lowest(checkers);
        if (s != victim && !(between[s][k] & square_bb(origin))) return false;
    }
    return true;
}

}  // namespace

void clear_position(Position& pos) {
    for (Piece& p : pos.board) p = no_piece;
    for (Bitboard& b : pos.pieces) b = 0;
    pos.occupancy[white] = pos.occupancy[black] = 0;
    pos.occupied = 0;
    pos.side_to_move = white;
    pos.fen_move_number = 1;
    pos.state = nullptr;
    pos.chess960 = false;
    const uint8_t no_rooks[4] = {};
    set_castling_geometry(pos, 0, no_rooks);
}

void copy_game(const Position& from_pos, const GameHistory& from_history, Position& to_pos,
               GameHistory& to_history) {
    to_history = from_history;
    // The copied records still point into the source's history: relink them
    // in order (each record's predecessor is the one before it).
    BoardState* previous = nullptr;
    for (BoardState& st : to_history) {
        st.previous = previous;
        previous = &st;
    }
    to_pos = from_pos;
    to_pos.state = previous;
}

int set_from_fen(Position& pos, GameHistory& history, std::string text, bool chess960) {
    FenFields fen;
    if (!read_fen(std::move(text), fen)) return -1;

    Position p;
    for (Bitboard& b : p.pieces) b = 0;
    p.occupancy[white] = p.occupancy[black] = p.occupied = 0;
    p.side_to_move = fen.side_to_move;
    p.fen_move_number = fen.move_number;
    p.state = nullptr;

    BoardState st{};
    st.ep_square = no_square;
    st.captured = no_piece;
    st.repetitions = 1;
    st.halfmove_clock = fen.halfmove_clock;

    for (Square s = 0; s < 64; ++s) {
        const Piece piece = fen.squares[s];
        p.board[s] = piece;
        if (piece == no_piece) continue;
        // No pawn can stand on the first or the last rank.
        if (type_of(piece) == pawn && (s < 8 || s > 55)) return -1;
        p.pieces[piece] |= square_bb(s);
        st.piece_key ^= zobrist_piece[piece][s];
    }
    // Derived sets, then the checks that keep every later operation on a
    // position it can handle: one king per side, material a game can have,
    // and the side that just moved not left in check.
    for (Color c : {white, black})
        for (int t = pawn; t <= king; ++t) p.occupancy[c] |= p.pieces[make_piece(t, c)];
    p.occupied = p.occupancy[white] | p.occupancy[black];
    const Color us = p.side_to_move, them = us ^ 1;
    if (popcount(p.pieces[white_king]) != 1 || popcount(p.pieces[black_king]) != 1) return -1;
    if (!material_is_possible(p, white) || !material_is_possible(p, black)) return -1;
    if (attackers_of(p, lowest_square(p.pieces[make_piece(king, them)]), us)) return -1;

    update_check_info(p, st);

    uint8_t rooks[4];
    st.castling_rights = 0;
    for (int index = 0; index < 4; ++index) {
        rooks[index] = no_square;
        if (fen.castling_rights & (1 << index))
            rooks[index] = castling_rook_of(p, index, fen.castling_files[index], chess960);
        if (rooks[index] != no_square) st.castling_rights |= uint8_t(1 << index);
    }
    p.chess960 = chess960;
    set_castling_geometry(p, st.castling_rights, rooks);
    st.castling_key = zobrist_castling[st.castling_rights];
    const int ep = fen.ep_square;
    if (ep != no_square && ep_square_is_consistent(p, ep, st.checkers)) {
        st.ep_square = uint8_t(ep);
        st.ep_key = zobrist_ep[file_of(ep)];
    }
    st.side_key = us == black ? zobrist_side : 0;
    st.plies_from_null = 0;
    st.key = st.piece_key ^ st.castling_key ^ st.ep_key ^ st.side_key;

    history.clear();
    history.push_back(st);
    pos = p;
    pos.state = &history.back();
    return 0;
}

std::string position_to_fen(const Position& pos) {
    // The plies since the FEN are the records above the FEN's own (null
    // moves included, so that the side at the FEN follows from the parity).
    int plies = 0;
    for (const BoardState* st = pos.state; st->previous; st = st->previous) ++plies;
    const bool black_at_fen = (pos.side_to_move == black) != (plies % 2 == 1);
    const int move_number = pos.fen_move_number + (plies + (black_at_fen ? 1 : 0)) / 2;
    const BoardState& state = *pos.state;
    return board_to_fen(pos.board, pos.side_to_move, castling_field(pos, state.castling_rights),
                        state.ep_square, state.halfmove_clock, move_number);
}

std::string castling_field(const Position& pos, uint8_t rights) {
    std::string field;
    for (int index = 0; index < 4; ++index) {
        if (!(rights & (1 << index))) continue;
        const Color side = Color(index / 2);
        const bool queen_side = index & 1;
        const Square r = pos.castling_rook[index];
        // Outermost when no rook of ours stands between it and the corner.
        const Square corner = first_rank_square(side, queen_side ? 0 : 7);
        const Bitboard beyond = (rank_between(r, corner) | square_bb(corner)) & ~square_bb(r);
        if (!(beyond & pos.pieces[make_piece(rook, side)]))
            field += "KQkq"[index];
        else
            field += char((side == white ? 'A' : 'a') + file_of(r));
    }
    return field.empty() ? "-" : field;
}

std::string move_to_uci(const Position& pos, Move move) {
    if (!pos.chess960 || !is_castling(move)) return move_to_text(move);
    return square_text(move_from(move)) + square_text(pos.castling_rook[castling_index(move)]);
}
