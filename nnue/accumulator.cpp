#include "nnue/accumulator.h"

#include <cstring>

#include "core/position.h"
#include "core/simd.h"

namespace {

using simd::LANES;
using simd::Vector16;
constexpr int VECTORS = HIDDEN_SIZE / LANES;  // vectors per half
// Vectors kept in registers while a refresh or rebuild runs through its rows.
constexpr int BLOCK = 8;
static_assert(VECTORS % BLOCK == 0);
// A placement has at most one piece per square.
constexpr int MAX_ROWS = 64;

// Vector i of an accumulator half (64-byte aligned) or of a network row.
inline Vector16 load(const int16_t* p, int i) { return simd::load(p + i * LANES); }
inline Vector16 load_row(const int16_t* p, int i) { return simd::load_unaligned(p + i * LANES); }
inline void store(int16_t* p, int i, Vector16 v) { simd::store(p + i * LANES, v); }

// Bucket and mirror flag of one perspective of a placement.
struct KingView {
    int bucket;
    bool mirror;
};

inline KingView king_view(const Bitboard* pieces, Color perspective) {
    const Bitboard kings = pieces[make_piece(king, perspective)];
    assert(kings);
    const Square k = lowest_square(kings);
    return {king_bucket(perspective, k), king_mirrored(k)};
}

// Mirror flag of a cached placement; a cell whose king set is empty (the
// empty board) counts as not mirrored.
inline bool cached_mirror(const Bitboard* pieces, Color perspective) {
    const Bitboard kings = pieces[make_piece(king, perspective)];
    return kings && king_mirrored(lowest_square(kings));
}

// Reverses the files of every rank (bit order within each byte).
inline Bitboard flip_files(Bitboard b) {
    b = ((b >> 1) & 0x5555555555555555ULL) | ((b & 0x5555555555555555ULL) << 1);
    b = ((b >> 2) & 0x3333333333333333ULL) | ((b & 0x3333333333333333ULL) << 2);
    b = ((b >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((b & 0x0F0F0F0F0F0F0F0FULL) << 4);
    return b;
}

// Row of a piece on a square for one perspective.
template <Color P> inline const int16_t* piece_row(KingView view, Piece piece, Square square) {
    const auto [w, b] = feature_indices(piece, square, view.mirror, view.mirror);
    return feature_row(view.bucket, P == white ? w : b);
}

// Row for a refresh: `square` is already file-mirrored when the perspective
// is, so only the rank flip of the white perspective remains.
template <Color P> inline const int16_t* mirrored_square_row(int bucket, Piece piece, Square square) {
    const int relative_piece = P == white ? piece : (piece + 6) % 12;
    return feature_row(bucket, relative_piece * 64 + (P == white ? square ^ 56 : square));
}

// out = in + added rows - removed rows, one pass per half in three shapes.
void add1_sub1(int16_t* out, const int16_t* in, const int16_t* a0, const int16_t* r0) {
    for (int i = 0; i < VECTORS; ++i) {
        Vector16 v = simd::add16(load(in, i), load_row(a0, i));
        store(out, i, simd::sub16(v, load_row(r0, i)));
    }
}
void add1_sub2(int16_t* out, const int16_t* in, const int16_t* a0, const int16_t* r0, const int16_t* r1) {
    for (int i = 0; i < VECTORS; ++i) {
        Vector16 v = simd::add16(load(in, i), load_row(a0, i));
        v = simd::sub16(v, load_row(r0, i));
        store(out, i, simd::sub16(v, load_row(r1, i)));
    }
}
void add2_sub2(int16_t* out, const int16_t* in, const int16_t* a0, const int16_t* a1, const int16_t* r0,
               const int16_t* r1) {
    for (int i = 0; i < VECTORS; ++i) {
        Vector16 v = simd::add16(load(in, i), load_row(a0, i));
        v = simd::add16(v, load_row(a1, i));
        v = simd::sub16(v, load_row(r0, i));
        store(out, i, simd::sub16(v, load_row(r1, i)));
    }
}

// out1 = out2 = in + sum of `added` rows - sum of `removed` rows. Works through
// the half in blocks of BLOCK vectors held in registers, so each lane is
// loaded and stored once however many rows change. `in` may equal `out1`.
void apply_rows(int16_t* out1, int16_t* out2, const int16_t* in, const int16_t* const* added, int added_count,
                const int16_t* const* removed, int removed_count) {
    for (int base = 0; base < VECTORS; base += BLOCK) {
        Vector16 v[BLOCK];
        for (int k = 0; k < BLOCK; ++k) v[k] = load(in, base + k);
        for (int r = 0; r < added_count; ++r)
            for (int k = 0; k < BLOCK; ++k) v[k] = simd::add16(v[k], load_row(added[r], base + k));
        for (int r = 0; r < removed_count; ++r)
            for (int k = 0; k < BLOCK; ++k) v[k] = simd::sub16(v[k], load_row(removed[r], base + k));
        for (int k = 0; k < BLOCK; ++k) {
            store(out1, base + k, v[k]);
            store(out2, base + k, v[k]);
        }
    }
}

// Half P of `entry` from half P of `previous` and the move's change record.
template <Color P> void update_incrementally(Accumulator& entry, const Accumulator& previous, KingView view) {
    const PieceSquare* a = entry.added;
    const PieceSquare* r = entry.removed;
    int16_t* out = entry.values[P];
    const int16_t* in = previous.values[P];
    const int16_t* a0 = piece_row<P>(view, a[0].piece, a[0].square);
    const int16_t* r0 = piece_row<P>(view, r[0].piece, r[0].square);
    if (a[1].square != no_square)  // castling: king and rook
        add2_sub2(out, in, a0, piece_row<P>(view, a[1].piece, a[1].square), r0,
                  piece_row<P>(view, r[1].piece, r[1].square));
    else if (r[1].square != no_square)  // a capture of any kind
        add1_sub2(out, in, a0, r0, piece_row<P>(view, r[1].piece, r[1].square));
    else
        add1_sub1(out, in, a0, r0);
}

// Brings half P of the cache cell up to `entry`'s placement, adding and
// subtracting only the pieces that differ, and copies it into `entry`.
template <Color P> void refresh_half(RefreshEntry& cell, Accumulator& entry, KingView view) {
    const bool cell_mirror = cached_mirror(cell.piece_bitboards, P);
    const int16_t* added[MAX_ROWS];
    const int16_t* removed[MAX_ROWS];
    int added_count = 0, removed_count = 0;
    for (Piece p = 0; p < 12; ++p) {
        Bitboard cached = cell.piece_bitboards[p];
        Bitboard current = entry.piece_bitboards[p];
        if (cell_mirror) cached = flip_files(cached);
        if (view.mirror) current = flip_files(current);
        for (Bitboard b = current & ~cached; b;)
            added[added_count++] = mirrored_square_row<P>(view.bucket, p, pop_lowest(b));
        for (Bitboard b = cached & ~current; b;)
            removed[removed_count++] = mirrored_square_row<P>(view.bucket, p, pop_lowest(b));
    }
    apply_rows(cell.values[P], entry.values[P], cell.values[P], added, added_count, removed, removed_count);
}

template <Color P> void refresh_and_update(Accumulator& entry, const Accumulator& previous, KingView pv,
                                           KingView qv, RefreshEntry& cell) {
    constexpr Color Q = Color(P ^ 1);
    refresh_half<P>(cell, entry, pv);
    update_incrementally<Q>(entry, previous, qv);
    std::memcpy(cell.values[Q], entry.values[Q], sizeof(cell.values[Q]));
    std::memcpy(cell.piece_bitboards, entry.piece_bitboards, sizeof(cell.piece_bitboards));
}

void compute_entry(Accumulator& entry, const Accumulator& previous,
                   RefreshEntry (&refresh_table)[KING_BUCKET_COUNT][KING_BUCKET_COUNT]) {
    const KingView w = king_view(entry.piece_bitboards, white);
    const KingView b = king_view(entry.piece_bitboards, black);
    if (!entry.needs_refresh) {
        update_incrementally<white>(entry, previous, w);
        update_incrementally<black>(entry, previous, b);
    } else {
        // Only the mover's king changed bucket or file half; its perspective is
        // rebuilt from the cache, the other one follows the move as usual.
        const KingView pw = king_view(previous.piece_bitboards, white);
        const KingView pb = king_view(previous.piece_bitboards, black);
        RefreshEntry& cell = refresh_table[w.bucket][b.bucket];
        const bool refresh_white = w.bucket != pw.bucket   ? true
                                   : b.bucket != pb.bucket ? false
                                                           : w.mirror != pw.mirror;
        if (refresh_white)
            refresh_and_update<white>(entry, previous, w, b, cell);
        else
            refresh_and_update<black>(entry, previous, b, w, cell);
    }
    entry.needs_update = 0;
}

// Both halves of `entry` from the biases and every piece of its placement.
template <Color P> void rebuild_half(Accumulator& entry, KingView view, RefreshEntry& cell) {
    const int16_t* rows[MAX_ROWS];
    int count = 0;
    for (Piece p = 0; p < 12; ++p)
        for (Bitboard b = entry.piece_bitboards[p]; b;) rows[count++] = piece_row<P>(view, p, pop_lowest(b));
    apply_rows(entry.values[P], cell.values[P], bias_row(), rows, count, nullptr, 0);
}

}  // namespace

void reset_accumulators(AccumulatorStack& stack, const Position& pos) {
    for (auto& row : stack.refresh_table)
        for (RefreshEntry& cell : row) {
            std::memset(cell.piece_bitboards, 0, sizeof(cell.piece_bitboards));
            std::memcpy(cell.values[white], bias_row(), sizeof(cell.values[white]));
            std::memcpy(cell.values[black], bias_row(), sizeof(cell.values[black]));
        }
    Accumulator& root = stack.entries[0];
    std::memcpy(root.piece_bitboards, pos.pieces, sizeof(root.piece_bitboards));
    const KingView w = king_view(root.piece_bitboards, white);
    const KingView b = king_view(root.piece_bitboards, black);
    stack.count = 1;
    RefreshEntry& cell = stack.refresh_table[w.bucket][b.bucket];
    std::memcpy(cell.piece_bitboards, root.piece_bitboards, sizeof(cell.piece_bitboards));
    root.needs_update = 0;
    root.needs_refresh = 0;
    root.added[0] = root.added[1] = root.removed[0] = root.removed[1] = {0, no_square};
    rebuild_half<white>(root, w, cell);
    rebuild_half<black>(root, b, cell);
}

void record_move_features(Accumulator& entry, const Position& pos, Move move) {
    std::memcpy(entry.piece_bitboards, pos.pieces, sizeof(entry.piece_bitboards));
    entry.needs_update = 1;
    entry.needs_refresh = 0;
    entry.added[1] = entry.removed[1] = {0, no_square};

    const Square from = move_from(move), to = move_to(move);
    const int flag = move_flag(move);
    const Color mover = pos.side_to_move ^ 1;
    const Piece moved = pos.board[to];
    if (moved == make_piece(king, mover) &&
        (king_bucket(mover, from) != king_bucket(mover, to) || king_mirrored(from) != king_mirrored(to)))
        entry.needs_refresh = 1;

    const Piece captured = pos.state->captured;
    if (flag >= promo_knight) {
        entry.removed[0] = {make_piece(pawn, mover), uint8_t(from)};
        entry.added[0] = {make_piece(promotion_type(move), mover), uint8_t(to)};
        if (flag >= promo_capture_knight) entry.removed[1] = {captured, uint8_t(to)};
        return;
    }
    entry.added[0] = {moved, uint8_t(to)};
    entry.removed[0] = {moved, uint8_t(from)};
    const Piece rook_piece = make_piece(rook, mover);
    switch (flag) {
        case capture:
            entry.removed[1] = {captured, uint8_t(to)};
            break;
        case en_passant:
            entry.removed[1] = {captured, uint8_t(mover == white ? to + 8 : to - 8)};
            break;
        case king_castle:
            entry.added[1] = {rook_piece, uint8_t(to - 1)};
            entry.removed[1] = {rook_piece, pos.castling_rook[2 * mover]};
            break;
        case queen_castle:
            entry.added[1] = {rook_piece, uint8_t(to + 1)};
            entry.removed[1] = {rook_piece, pos.castling_rook[2 * mover + 1]};
            break;
        default:
            break;
    }
}

void update_accumulators(AccumulatorStack& stack) {
    Accumulator* const entries = stack.entries;
    const int top = stack.count - 1;
    assert(top >= 1 && top < ACCUMULATOR_STACK_SIZE && entries[top].needs_update);
    int first = top;
    while (entries[first - 1].needs_update) --first;
    for (int j = first; j <= top; ++j) compute_entry(entries[j], entries[j - 1], stack.refresh_table);
}
