// Playing and taking back moves on a Position, and the null move.
#pragma once

#include "core/attacks.h"
#include "core/check_info.h"
#include "core/position.h"
#include "core/zobrist.h"

// Plays `move` (which must be legal in the current position) and links
// `fresh` onto the chain as the new current state.
void make_move(Position& pos, Move move, BoardState& fresh);

// Takes back `move`, which must be the move that produced the current state.
void unmake_move(Position& pos, Move move);

// Moves whatever stands on `from` to the empty square `to`; no key changes.
inline void relocate_piece(Position& pos, Square from, Square to) {
    const Piece p = pos.board[from];
    const Bitboard from_to = square_bb(from) | square_bb(to);
    pos.board[to] = p;
    pos.board[from] = no_piece;
    pos.pieces[p] ^= from_to;
    pos.occupancy[color_of(p)] ^= from_to;
    pos.occupied ^= from_to;
}

// make_move into a record appended to `history`, the history that owns the
// current record (used by "position" and by the games of the tools).
void record_move(Position& pos, GameHistory& history, Move move);

// make_move for a known side to move. Inline so that perft and the search
// can have it expanded in their loops; make_move dispatches to it.
template <Color Us> inline void make_move_as(Position& pos, Move move, BoardState& fresh) {
    constexpr Color Them = Us ^ 1;
    constexpr Piece our_pawn = make_piece(pawn, Us), our_rook = make_piece(rook, Us);
    BoardState* const prev = pos.state;
    const Square from = move_from(move), to = move_to(move);
    const int flag = move_flag(move);
    const Piece mover = pos.board[from];

    fresh.halfmove_clock = uint16_t(prev->halfmove_clock + 1);
    fresh.castling_rights = prev->castling_rights;
    fresh.ep_square = no_square;
    fresh.castling_key = prev->castling_key;
    fresh.ep_key = 0;
    fresh.side_key = prev->side_key ^ zobrist_side;
    fresh.plies_from_null = uint16_t(prev->plies_from_null + 1);
    fresh.previous = prev;
    pos.state = &fresh;

    uint64_t piece_key = prev->piece_key ^ zobrist_piece[mover][from] ^ zobrist_piece[mover][to];
    Piece captured = no_piece;
    if (flag == en_passant) {
        const Square victim = Us == white ? to + 8 : to - 8;
        captured = make_piece(pawn, Them);
        pos.board[victim] = no_piece;
        pos.pieces[captured] ^= square_bb(victim);
        pos.occupancy[Them] ^= square_bb(victim);
        pos.occupied ^= square_bb(victim);
        piece_key ^= zobrist_piece[captured][victim];
        fresh.halfmove_clock = 0;
    } else if (is_capture(move)) {
        captured = pos.board[to];
        pos.pieces[captured] ^= square_bb(to);
        pos.occupancy[Them] ^= square_bb(to);
        pos.occupied ^= square_bb(to);
        piece_key ^= zobrist_piece[captured][to];
        fresh.halfmove_clock = 0;
    } else if (is_castling(move)) {
        // The rook is lifted now and put down after the king has moved: in
        // Fischer random chess the king may land where the rook stood, or
        // the rook where the king stood.
        const Square rook_from = pos.castling_rook[castling_index(move)];
        const Square rook_to = flag == king_castle ? to - 1 : to + 1;
        pos.board[rook_from] = no_piece;
        const Bitboard rook_from_to = square_bb(rook_from) ^ square_bb(rook_to);
        pos.pieces[our_rook] ^= rook_from_to;
        pos.occupancy[Us] ^= rook_from_to;
        pos.occupied ^= rook_from_to;
        piece_key ^= zobrist_piece[our_rook][rook_from] ^ zobrist_piece[our_rook][rook_to];
    }
    fresh.captured = captured;

    if (fresh.castling_rights) {
        const uint8_t rights = fresh.castling_rights & pos.castling_kept[from] & pos.castling_kept[to];
        if (rights != fresh.castling_rights) {
            fresh.castling_rights = rights;
            fresh.castling_key = zobrist_castling[rights];
        }
    }

    // A castling king may stay on its square: then from_to is empty.
    const Bitboard from_to = square_bb(from) ^ square_bb(to);
    pos.board[from] = no_piece;
    pos.board[to] = mover;
    pos.pieces[mover] ^= from_to;
    pos.occupancy[Us] ^= from_to;
    pos.occupied ^= from_to;

    if (mover == our_pawn) {
        fresh.halfmove_clock = 0;
        if (flag & 8) {
            const Piece promoted = Piece((flag & 3) + 1 + 6 * Us);
            pos.board[to] = promoted;
            pos.pieces[our_pawn] ^= square_bb(to);
            pos.pieces[promoted] ^= square_bb(to);
            piece_key ^= zobrist_piece[our_pawn][to] ^ zobrist_piece[promoted][to];
        } else if (flag == double_push) {
            // The en-passant square is set only when an enemy pawn can use
            // it, so that a double step nobody can answer hashes like any
            // other pawn move.
            const Square passed = Us == white ? to + 8 : to - 8;
            if (pos.pieces[make_piece(pawn, Them)] & pawn_attacks[Us][passed]) {
                fresh.ep_square = uint8_t(passed);
                fresh.ep_key = zobrist_ep[file_of(passed)];
            }
        }
    } else if (is_castling(move)) {
        pos.board[flag == king_castle ? to - 1 : to + 1] = our_rook;
    }

    fresh.piece_key = piece_key;
    fresh.key = piece_key ^ fresh.castling_key ^ fresh.ep_key ^ fresh.side_key;

    // Checks and pins of the side now to move.
    update_check_info<Them>(pos, fresh);

    pos.side_to_move = Them;

    // Repetitions: same-side positions 4, 6, 8... plies back, within the
    // stretch since the last irreversible move, the FEN or a null move.
    fresh.repetitions = 1;
    const int reversible =
        fresh.halfmove_clock < fresh.plies_from_null ? fresh.halfmove_clock : fresh.plies_from_null;
    if (reversible >= 4) {
        const BoardState* s = prev->previous;
        for (int distance = 4; distance <= reversible; distance += 2) {
            s = s->previous->previous;
            if (s->key == fresh.key) {
                fresh.repetitions = uint8_t(s->repetitions + 1);
                break;
            }
        }
    }
}

// unmake_move for a known mover (the side that made the move).
template <Color Us> inline void unmake_move_as(Position& pos, Move move) {
    constexpr Color Them = Us ^ 1;
    constexpr Piece our_pawn = make_piece(pawn, Us), our_rook = make_piece(rook, Us);
    const BoardState* const st = pos.state;
    const Square from = move_from(move), to = move_to(move);
    const int flag = move_flag(move);

    pos.side_to_move = Us;

    Piece moved = pos.board[to];
    if (flag & 8) {
        pos.pieces[moved] ^= square_bb(to);
        pos.pieces[our_pawn] ^= square_bb(to);
        moved = our_pawn;
    } else if (is_castling(move)) {
        // Both pieces are lifted before either is put back (the king may
        // return to where the rook stands, or the rook to the king's square).
        const Square rook_from = pos.castling_rook[castling_index(move)];
        const Square rook_to = flag == king_castle ? to - 1 : to + 1;
        const Bitboard changed = square_bb(from) ^ square_bb(to);
        const Bitboard rook_changed = square_bb(rook_from) ^ square_bb(rook_to);
        pos.board[to] = pos.board[rook_to] = no_piece;
        pos.board[from] = moved;
        pos.board[rook_from] = our_rook;
        pos.pieces[moved] ^= changed;
        pos.pieces[our_rook] ^= rook_changed;
        pos.occupancy[Us] ^= changed ^ rook_changed;
        pos.occupied ^= changed ^ rook_changed;
        pos.state = st->previous;
        return;
    }

    const Bitboard from_to = square_bb(from) | square_bb(to);
    pos.board[from] = moved;
    pos.board[to] = no_piece;
    pos.pieces[moved] ^= from_to;
    pos.occupancy[Us] ^= from_to;
    pos.occupied ^= from_to;

    const Piece captured = st->captured;
    if (captured != no_piece) {
        Square victim = to;
        if (flag == en_passant) victim = Us == white ? to + 8 : to - 8;
        pos.board[victim] = captured;
        pos.pieces[captured] |= square_bb(victim);
        pos.occupancy[Them] |= square_bb(victim);
        pos.occupied |= square_bb(victim);
    }

    pos.state = st->previous;
}

// The null move: the side to move passes. `fresh` becomes the current state
// with the side key flipped, the en-passant square dropped, the check
// information of the new side to move and the repetition window restarted
// (no repetition test looks across a null move). Never made in check; the
// accumulators are not touched. Inline, like make_move_as, for the search.
inline void make_null_move(Position& pos, BoardState& fresh) {
    BoardState* current = pos.state;
    fresh = *current;
    fresh.previous = current;
    fresh.key ^= zobrist_side;
    fresh.side_key ^= zobrist_side;
    if (fresh.ep_square != no_square) {
        fresh.key ^= fresh.ep_key;
        fresh.ep_key = 0;
        fresh.ep_square = no_square;
    }
    fresh.plies_from_null = 0;
    fresh.repetitions = 1;
    pos.state = &fresh;
    pos.side_to_move ^= 1;
    update_check_info(pos, fresh);
}

// Takes back the null move that produced the current state.
inline void unmake_null_move(Position& pos) {
    pos.state = pos.state->previous;
    pos.side_to_move ^= 1;
}

// The null move's zugzwang guard: some piece besides kings and pawns is on
// the board (either colour).
inline bool null_move_material(const Position& pos) {
    const int non_pawns = popcount(pos.occupied) - popcount(pos.pieces[white_pawn] | pos.pieces[black_pawn]);
    return non_pawns > 2;  // the two kings count
}
