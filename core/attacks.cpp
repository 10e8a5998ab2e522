// Leaper tables (constant), magic slider tables (built during static
// initialisation) and the square-pair tables `between` and `line`.
#include "core/attacks.h"

#include <cstddef>

namespace {

// One step from square s by (file delta, row delta), or the empty set when
// the step leaves the board.
constexpr Bitboard step(Square s, int file_delta, int row_delta) {
    // File and row are tested separately before they are combined. A step right from h8 would
    // otherwise give index 8, which is a7, and the set would wrap round the board.
    int f = file_of(s) + file_delta, r = row_of(s) + row_delta;
    if (f < 0 || f > 7 || r < 0 || r > 7) return 0;
    return square_bb(r * 8 + f);
}

constexpr Bitboard king_set(Square s) {
    return step(s, -1, -1) | step(s, 0, -1) | step(s, 1, -1) | step(s, -1, 0) | step(s, 1, 0) |
           step(s, -1, 1) | step(s, 0, 1) | step(s, 1, 1);
}

constexpr Bitboard knight_set(Square s) {
    return step(s, -1, -2) | step(s, 1, -2) | step(s, -2, -1) | step(s, 2, -1) | step(s, -2, 1) |
           step(s, 2, 1) | step(s, -1, 2) | step(s, 1, 2);
}

// White pawns capture towards row 0 (rank 8), black pawns towards row 7.
constexpr Bitboard white_pawn_set(Square s) { return step(s, -1, -1) | step(s, 1, -1); }
constexpr Bitboard black_pawn_set(Square s) { return step(s, -1, 1) | step(s, 1, 1); }

// These macros expand to 64 calls in square order, so the leaper tables are constant expressions
// and are filled before any constructor runs. Entry 8 * r + f must stay the square with that row
// and file.
#define QF_ROW(f, r)                                                                                  \
    f(8 * r + 0), f(8 * r + 1), f(8 * r + 2), f(8 * r + 3), f(8 * r + 4), f(8 * r + 5), f(8 * r + 6), \
        f(8 * r + 7)
#define QF_BOARD(f)                                                                                   \
    QF_ROW(f, 0), QF_ROW(f, 1), QF_ROW(f, 2), QF_ROW(f, 3), QF_ROW(f, 4), QF_ROW(f, 5), QF_ROW(f, 6), \
        QF_ROW(f, 7)

}  // namespace

const Bitboard king_attacks[64] = {QF_BOARD(king_set)};
const Bitboard knight_attacks[64] = {QF_BOARD(knight_set)};
// The first index is the pawn's colour, white first. A white pawn on e4 (36) gives d5 (27) and f5
// (29). Looked up with the opposite colour, an entry gives the squares from which a pawn attacks
// s, which is how check detection and en passant use it.
const Bitboard pawn_attacks[2][64] = {{QF_BOARD(white_pawn_set)}, {QF_BOARD(black_pawn_set)}};

#undef QF_BOARD
#undef QF_ROW

namespace {

// Indexed by square from a8 = 0. A number works only with the mask and shift that init_magics
// derives for the same square, so it cannot be moved to another entry.
constexpr uint64_t rook_magic_numbers[64] = {
    0x0080008810204000, 0x444000A000900147, 0x8200208040100A00, 0x0480100080040802, 0x4200020020080410,
    0x2600010200880410, 0x8200020000880104, 0x2080052143000080, 0xC1C0800040002080, 0x0004401000200040,
    0x0882004200241080, 0x0002001020084204, 0x1420800800828400, 0x0020800400020080, 0x0808801100020080,
    0x0002000100408402, 0x2C20008080004000, 0x0200808040002004, 0x0001010020004018, 0x0D20230009001001,
    0x000800800A040080, 0x2022010100080400, 0x4000040090110248, 0x800006000302904C, 0x0840400080008020,
    0x0020100040004020, 0x0240200080801000, 0x2400100100082500, 0x0100040080800800, 0x4000020080800400,
    0x0808010400821008, 0x60C4806200010894, 0x8400884004800028, 0x0040200044401000, 0x000080100080200A,
    0x0414801000800800, 0x0004000480800800, 0x4000800400800200, 0xD000500264000801, 0x0123004082000411,
    0x0100204000908000, 0x0040048020048040, 0x0808120080220040, 0x3001009000890023, 0x0012000408220010,
    0x0102001008020004, 0x0040010270040028, 0x0100508041120004, 0x0008800040290100, 0x0000200080400A80,
    0x9000802000100080, 0x0041002008100100, 0x0400080004008080, 0x0C20200440100801, 0x11A9080210812400,
    0x0000011042841E00, 0x0002208100401606, 0x0001002080104009, 0x0110A0000D409101, 0x448D002008041001,
    0x0012002008041002, 0x0009000804000203, 0x0100104088121104, 0x020C004024008102,
};

constexpr uint64_t bishop_magic_numbers[64] = {
    0x0070810204841100, 0x21044408220031E3, 0x0A84280200408200, 0x0004042084000801, 0x000110400A020900,
    0x6008220820800801, 0x0400480848080100, 0x1030240608043200, 0x0940046008820881, 0x8604D06129040088,
    0x0208040802204010, 0x0000040410802421, 0x0008020211010100, 0x2020020111088803, 0x0108010401844004,
    0x0031020221042200, 0x0084011024982800, 0x1050100801110C00, 0x4001000802040910, 0x0028202404001048,
    0x1204002280A03044, 0x14C0205110082004, 0x24054000B8080800, 0x19230000A1184204, 0x0004310105301000,
    0x1050080090211110, 0x0002500001010200, 0x08080800002200A0, 0x00608480A400200F, 0x0003010002044500,
    0x40040C0410808400, 0x0800908042020090, 0x0401244080206840, 0x4042101002020260, 0x8004002080040100,
    0x1000200800250050, 0x8528030040040024, 0x3223004602010300, 0x1206040B002402C0, 0x0404008A05008041,
    0x0404212008005229, 0x000088080258490A, 0x001602020211A100, 0x5040002018000100, 0x2100480104002040,
    0x9402200411008020, 0x0444280801000060, 0x00016400A2000080, 0x0000845420441020, 0x8411040101081800,
    0x0144010411040000, 0x4040004442021040, 0x008182A020248000, 0x1580418822042130, 0x04C00802B4821080,
    0x0510010164008004, 0x0000140507301000, 0x0010020094A80899, 0x0104080023082200, 0x00801001282A0800,
    0x2000002040082208, 0x1004138720140100, 0x020210200200B203, 0x2202100200810202,
};

struct Direction {
    int file_delta, row_delta;
};
constexpr Direction ROOK_DIRECTIONS[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
constexpr Direction BISHOP_DIRECTIONS[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// Walks the four rays from s; each ray includes and stops at the first
// square in `blockers`, or runs to the edge. With `edge_excluded` the last
// square of every ray is left out, which gives the relevant-occupancy mask.
Bitboard ray_attacks(Square s, const Direction (&directions)[4], Bitboard blockers, bool edge_excluded) {
    // The start square is not added, and the rays are joined by OR, so the order of the directions
    // does not matter.
    Bitboard result = 0;
    for (const Direction& d : directions) {
        int f = file_of(s), r = row_of(s);
        while (true) {
            f += d.file_delta;
            r += d.row_delta;
            if (f < 0 || f > 7 || r < 0 || r > 7) break;
            // A piece on the last square of a ray cannot shorten it, so leaving that square out
            // keeps the tables small. A rook on a1 keeps a2 to a7 and b1 to g1, which is 12
            // squares.
            if (edge_excluded) {
                int nf = f + d.file_delta, nr = r + d.row_delta;
                if (nf < 0 || nf > 7 || nr < 0 || nr > 7) break;
            }
            Bitboard b = square_bb(r * 8 + f);
            // The blocker is added before the ray stops, whatever its colour. Callers remove their
            // own pieces.
            result |= b;
            if (blockers & b) break;
        }
    }
    return result;
}

}  // namespace

MagicEntry rook_magics[64];
MagicEntry bishop_magics[64];
// The size is the sum of the slices: 4 corners of 4096, 24 other edge squares of 2048 and 36 inner
// squares of 1024. The bishop total of 5248 is found the same way.
uint64_t rook_attack_table[102400];
uint64_t bishop_attack_table[5248];

Bitboard between[64][64];
Bitboard line[64][64];

void init_magics(Slider kind) {
    const bool is_rook = kind == Slider::rook;
    MagicEntry* entries = is_rook ? rook_magics : bishop_magics;
    uint64_t* table = is_rook ? rook_attack_table : bishop_attack_table;
    const uint64_t* numbers = is_rook ? rook_magic_numbers : bishop_magic_numbers;
    const Direction(&directions)[4] = is_rook ? ROOK_DIRECTIONS : BISHOP_DIRECTIONS;

    for (int s = 0; s < 64; ++s) entries[s] = MagicEntry{};
    uint64_t* slice = table;
    for (Square s = 0; s < 64; ++s) {
        MagicEntry& e = entries[s];
        e.mask = ray_attacks(s, directions, 0, true);
        // The shift keeps the top popcount(mask) bits of the product, so an index stays inside the
        // slice. With 12 mask bits the shift is 52 and the index runs from 0 to 4095.
        e.shift = uint8_t(64 - popcount(e.mask));
        e.magic = numbers[s];
        e.attacks = slice;
        // Carry-rippler enumeration of every subset of the mask.
        Bitboard subset = 0;
        // The empty subset is handled first and also ends the loop when it comes round again,
        // hence do-while. For mask 0b101 the order is 0, 1, 4, 5, then 0.
        do {
            // Two subsets may share an index only if their attack sets are equal, because a later
            // write replaces an earlier one. A new magic number must keep this property.
            slice[(subset * e.magic) >> e.shift] = ray_attacks(s, directions, subset, false);
            subset = (subset - e.mask) & e.mask;
        } while (subset);
        slice += size_t{1} << popcount(e.mask);
    }
}

// Needs both slider tables filled, since it reads them through rook_attacks and bishop_attacks.
void init_between_and_line() {
    for (Square i = 0; i < 64; ++i) {
        for (Square j = 0; j < 64; ++j) {
            int diff = i > j ? i - j : j - i;
            // The row test is needed because h8 (7) and a7 (8) differ by only 1. Equal squares
            // also pass, and their entries hold the square plus its open-board rook attacks.
            bool same_rank = diff <= 7 && row_of(i) == row_of(j);
            bool same_file = diff % 8 == 0;
            // Pairs that wrap round the edge pass too, such as h8 (7) and a6 (16). They stand on
            // opposite colours, so their bishop sets never meet: `between` keeps just i, and
            // `line` just the two squares.
            bool diagonal = diff % 9 == 0 || diff % 7 == 0;
            if (same_rank || same_file) {
                // Holds i but not j, so the order of the indices matters. From a8 to d8 it is a8,
                // b8 and c8. make_move relies on this: with the checker first and the king second,
                // the set covers both capturing and blocking.
                between[i][j] =
                    square_bb(i) | (rook_attacks(i, square_bb(j)) & rook_attacks(j, square_bb(i)));
                // Empty occupancy lets both rays run to the edges, so the result is the whole rank
                // or file, including squares beyond i and j.
                line[i][j] = square_bb(i) | square_bb(j) | (rook_attacks(i, 0) & rook_attacks(j, 0));
            } else if (diagonal) {
                between[i][j] =
                    square_bb(i) | (bishop_attacks(i, square_bb(j)) & bishop_attacks(j, square_bb(i)));
                line[i][j] = square_bb(i) | square_bb(j) | (bishop_attacks(i, 0) & bishop_attacks(j, 0));
            } else {
                between[i][j] = 0;
                line[i][j] = 0;
            }
        }
    }
}

namespace {

// The slider tables must exist before any other start-up code runs, so they
// are built here, during static initialisation: bishops first, then rooks.
struct MagicTablesBuilder {
    MagicTablesBuilder() {
        // The two calls write separate tables. `between` and `line` are left for later because
        // they read both.
        init_magics(Slider::bishop);
        init_magics(Slider::rook);
    }
} magic_tables_builder;

}  // namespace
