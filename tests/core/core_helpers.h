// Helpers of the chess-core tests: attack sets computed by walking rays
// (independent of the magic tables) and squares by name. The helpers for
// moves and positions by text are in tests/test_helpers.h.
#pragma once

#include "core/position.h"
#include "tests/test_helpers.h"

namespace core_test {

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
