// The transposition table's storage: allocation at start-up, resizing by the
// "Hash" option, clearing, the generation counter and the "hashfull" count.
//
// The table pointer is never null and never dangling: before tt_allocate(),
// after tt_release() and whenever the heap refuses even a 1 MiB block it
// points at a static 1 MiB block (the smallest "Hash" size). From
// tt_allocate() on, tt_entry_count always matches the block in use; before it,
// the count holds the nominal start-up size and nothing may probe the table
// (the start-up sequence allocates before the first command is read).
#include "search/tt.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t ENTRIES_PER_MIB = (1u << 20) / sizeof(TTSlot);  // 65,536

// The fallback block: exactly one MiB, zero like every static.
alignas(64) TTSlot fallback_table[ENTRIES_PER_MIB];

// calloc hands out 16-byte aligned, zeroed memory; a large block comes
// straight from fresh zero pages, so a new table costs no zeroing pass.
static_assert(alignof(std::max_align_t) >= 16);
TTSlot* allocate_block(uint32_t mib) { return static_cast<TTSlot*>(std::calloc(size_t(mib) << 20, 1)); }

void release_block(TTSlot* block) {
    if (block != fallback_table) std::free(block);
}

void use_block(TTSlot* block, uint32_t mib) {
    transposition_table = block;
    hash_size_mib = mib;
    tt_entry_count = mib * ENTRIES_PER_MIB;
}

}  // namespace

uint32_t hash_size_mib = 256;
uint32_t tt_entry_count = 256 * ENTRIES_PER_MIB;
TTSlot* transposition_table = fallback_table;
uint8_t tt_generation = 4;

// Allocates hash_size_mib MiB (any old block is released first). When the
// heap refuses, the size is halved until a block is had; below 1 MiB the
// static block is used. Returns false when less than the requested size was
// had; the table is usable either way.
bool tt_allocate() {
    uint32_t wanted = hash_size_mib < 1 ? 1 : hash_size_mib;
    tt_release();
    for (uint32_t mib = wanted; mib >= 1; mib /= 2) {
        if (TTSlot* block = allocate_block(mib)) {
            use_block(block, mib);
            tt_generation = 4;
            return mib == wanted;
        }
    }
    use_block(fallback_table, 1);
    tt_clear();
    return wanted == 1;
}

// Gives the heap block back; the table falls back to the static 1 MiB block.
void tt_release() {
    release_block(transposition_table);
    use_block(fallback_table, 1);
}

void tt_clear() {
    tt_clear_slice(0, 1);
    tt_reset_generation();
}

void tt_clear_slice(uint32_t part, uint32_t parts) {
    const uint64_t begin = uint64_t(tt_entry_count) * part / parts;
    const uint64_t end = uint64_t(tt_entry_count) * (part + 1) / parts;
    std::memset(static_cast<void*>(transposition_table + begin), 0, size_t(end - begin) * sizeof(TTSlot));
}

void tt_reset_generation() { tt_generation = 4; }

// A size outside 1..1024, or the current size, changes nothing. The new block
// is allocated before the old one is released, so a refused allocation keeps
// the old table, its size and its contents in force.
void tt_resize(int64_t mib) {
    if (mib < 1 || mib > 1024 || mib == int64_t(hash_size_mib)) return;
    TTSlot* block = allocate_block(uint32_t(mib));
    if (!block) return;
    release_block(transposition_table);
    use_block(block, uint32_t(mib));
    tt_generation = 4;
}

void tt_new_search_generation() { tt_generation = uint8_t(tt_generation + 4); }

uint32_t tt_hashfull() {
    uint32_t used = 0;
    for (uint32_t i = 0; i < 1000; ++i)
        used += (tt_load(&transposition_table[i]).gen_bound & 0xFC) == tt_generation;
    return used;
}
