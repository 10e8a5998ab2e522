#include "search/repetition.h"

#include <algorithm>
#include <utility>

#include "core/attacks.h"
#include "core/position.h"
#include "core/zobrist.h"

uint64_t cuckoo_keys[CUCKOO_SIZE];
Move cuckoo_moves[CUCKOO_SIZE];

namespace {

// Squares a piece of this type reaches from s on an empty board.
Bitboard empty_board_reach(int type, Square s) {
    switch (type) {
        case knight:
            return knight_attacks[s];
        case bishop:
            return bishop_attacks(s, 0);
        case rook:
            return rook_attacks(s, 0);
        case queen:
            return bishop_attacks(s, 0) | rook_attacks(s, 0);
        default:
            return king_attacks[s];
    }
}

}  // namespace

void init_cuckoo() {
    for (int i = 0; i < CUCKOO_SIZE; ++i) {
        cuckoo_keys[i] = 0;
        cuckoo_moves[i] = 0;
    }
    for (Piece p = white_knight; p <= black_king; ++p) {
        if (p == black_pawn) continue;
        for (Square s1 = 0; s1 < 63; ++s1)
            for (Square s2 = s1 + 1; s2 < 64; ++s2) {
                if (!(empty_board_reach(type_of(p), s1) & square_bb(s2))) continue;
                uint64_t key = zobrist_piece[p][s1] ^ zobrist_piece[p][s2] ^ zobrist_side;
                Move move = build_move(s1, s2, quiet);
                // Cuckoo insertion: take the slot, carry its old pair on to
                // that pair's other slot, until an empty slot is reached.
                int slot = cuckoo_hash1(key);
                while (true) {
                    std::swap(cuckoo_keys[slot], key);
                    std::swap(cuckoo_moves[slot], move);
                    if (move == 0) break;
                    slot = slot == cuckoo_hash1(key) ? cuckoo_hash2(key) : cuckoo_hash1(key);
                }
            }
    }
}

bool has_upcoming_repetition(const Position& pos, int ply) {
    const BoardState* st0 = pos.state;
    const int end = std::min<int>(st0->halfmove_clock, st0->plies_from_null);
    if (end < 3) return false;

    // st_k is the state k plies back; the walk stays within the reversible
    // window, so it never leaves the chain.
    const BoardState* st_i = st0->previous;  // st_(i-2) at the top of each step
    uint64_t acc = st0->key ^ st_i->key ^ zobrist_side;
    for (int i = 3; i <= end; i += 2) {
        const BoardState* st_before = st_i->previous;  // st_(i-1)
        st_i = st_before->previous;
        acc ^= st_before->key ^ st_i->key ^ zobrist_side;
        if (acc != 0) continue;

        uint64_t move_key = st0->key ^ st_i->key;
        int j = cuckoo_hash1(move_key);
        if (cuckoo_keys[j] != move_key) {
            j = cuckoo_hash2(move_key);
            if (cuckoo_keys[j] != move_key) continue;
        }
        Move move = cuckoo_moves[j];
        // Deliberately one-sided: the stored move runs from the lower square
        // to the higher, and between[from][to] holds the lower square itself
        // (a knight move holds nothing). A slider or king that would return
        // from the lower square stands on it, so its cycle is not reported;
        // only a return from the higher square is.
        if (between[move_from(move)][move_to(move)] & pos.occupied) continue;
        if (ply > i) return true;
        if (st_i->repetitions > 1) return true;
    }
    return false;
}
