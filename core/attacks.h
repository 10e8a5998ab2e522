// Attack tables: constant leaper tables, magic-indexed slider tables (filled
// during static initialisation) and the square-pair tables `between` and
// `line` (filled by initialise_core right after the hashing keys).
// Read-only after start-up.
#pragma once

#include "core/types.h"

struct MagicEntry {
    uint64_t magic;
    uint8_t shift;
    Bitboard mask;
    const uint64_t* attacks;
};

extern const Bitboard king_attacks[64];
extern const Bitboard knight_attacks[64];
extern const Bitboard pawn_attacks[2][64];

extern MagicEntry rook_magics[64];
extern MagicEntry bishop_magics[64];
extern uint64_t rook_attack_table[102400];
extern uint64_t bishop_attack_table[5248];

extern Bitboard between[64][64];
extern Bitboard line[64][64];

enum class Slider { bishop, rook };

void init_magics(Slider kind);
void init_between_and_line();

inline Bitboard rook_attacks(Square s, Bitboard occupancy) {
    const MagicEntry& e = rook_magics[s];
    return e.attacks[((occupancy & e.mask) * e.magic) >> e.shift];
}

inline Bitboard bishop_attacks(Square s, Bitboard occupancy) {
    const MagicEntry& e = bishop_magics[s];
    return e.attacks[((occupancy & e.mask) * e.magic) >> e.shift];
}

inline Bitboard queen_attacks(Square s, Bitboard occupancy) {
    return rook_attacks(s, occupancy) | bishop_attacks(s, occupancy);
}
